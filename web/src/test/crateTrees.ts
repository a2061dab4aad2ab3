// Small crate trees for the crate editor's tests, written as outlines.
import type { CrateChange } from "../core/types";
import type { CrateTreeNode } from "../screens/crates/crateTree";

export const MUSIC = "/home/ana/Música";

export function change(segments: string[], over: Partial<CrateChange> = {}): CrateChange {
  const folder = [MUSIC, ...segments].join("/");
  return {
    kind: "unchanged",
    file_name: `${segments.join("%%")}.crate`,
    source_path: segments,
    tracks_after: [],
    added_tracks: [],
    removed_tracks: [],
    order_changed: false,
    extra_tracks: [],
    ...over,
    ...(over.tracks_after ? { tracks_after: over.tracks_after.map((t) => (/[\\/]/.test(t) ? t : `${folder}/${t}`)) } : {}),
  };
}

/** "House{x.mp3 Deep{y.mp3}} Techno{~x.mp3}": crates with braces, "~" marks a reference. */
export function outline(tree: CrateTreeNode[]): string {
  return tree
    .map((node) =>
      node.isTrack
        ? `${node.isReference ? "~" : ""}${node.name}`
        : `${node.name}{${outline(node.children ?? [])}}`,
    )
    .join(" ");
}

/** The id of the node reached by names from the top level ("House/Deep/y.mp3"); the first match wins. */
export function idAt(tree: CrateTreeNode[], names: string): string {
  let nodes = tree;
  let found: CrateTreeNode | undefined;
  for (const name of names.split("/")) {
    found = nodes.find((node) => node.name === name);
    if (!found) throw new Error(`no node ${names}`);
    nodes = found.children ?? [];
  }
  return found!.id;
}
