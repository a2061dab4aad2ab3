import type { CrateReferenceAddition } from "../../core/types";
import { folderOf, joinPath, segmentsBelow } from "./paths";
import type { PendingReference } from "./treeEdits";
import { absoluteTrackPath, listedBase, listedTrackPath, type ListedBase } from "./trackPaths";
import { locateNode, placeAfter, type LocatedNode } from "./treeWalk";
import type { CrateTreeNode } from "./crateTree";

/**
 * One addition per dropped track, in drop order, repeats kept. Both names are
 * the ones the apply leaves behind: the moves run first, so the crate is named
 * after its folder's new place, and a track whose folder moves is listed at
 * its new path. Places are read from the edited tree, not by replaying the
 * moves, as the core may make them in another order than they are sent.
 */
export function referenceAdditions(
  tree: CrateTreeNode[],
  pending: PendingReference[],
  changed: string[],
  musicPath: string,
): CrateReferenceAddition[] {
  const base = listedBase(tree, musicPath);
  const additions: CrateReferenceAddition[] = [];
  for (const { trackPath, targetId } of pending) {
    const crate = locateNode(tree, targetId);
    if (!crate) continue;
    additions.push({
      track_path: trackPathAfter(tree, trackPath, changed, musicPath, base),
      crate_file_name: crateFileNameAfter(crate, changed, musicPath),
    });
  }
  return additions;
}

function crateFileNameAfter(crate: LocatedNode, changed: string[], musicPath: string) {
  const folder = placeAfter(crate, changed, musicPath);
  const segments = folder === crate.node.originalPath ? null : segmentsBelow(musicPath, folder);
  return segments ? `${segments.join("%%")}.crate` : crate.node.crateFileName!;
}

// The row whose name the file takes: a renamed row of it (a reference row
// renamed renames the file too), else the track's own row.
function findTrack(nodes: CrateTreeNode[], listed: string, changed: string[]): CrateTreeNode | null {
  const rows: CrateTreeNode[] = [];
  const walk = (list: CrateTreeNode[]) => {
    for (const node of list) {
      if (node.isTrack && node.originalPath === listed) rows.push(node);
      if (node.children) walk(node.children);
    }
  };
  walk(nodes);
  return rows.find((row) => changed.includes(row.id)) ?? rows.find((row) => !row.isReference) ?? null;
}

function trackPathAfter(
  tree: CrateTreeNode[],
  listed: string,
  changed: string[],
  musicPath: string,
  base: ListedBase | null,
) {
  const track = findTrack(tree, listed, changed);
  const located = track && locateNode(tree, track.id);
  if (!located) return listed;
  const before = absoluteTrackPath(listed, base);
  const after = located.node.isReference
    ? joinPath(folderAfter(tree, folderOf(before), changed, musicPath), [located.node.name])
    : placeAfter(located, changed, musicPath);
  return after === before ? listed : listedTrackPath(after, listed, base);
}

// Where a folder is once the edits are applied: its crate's place, or where it
// is when no crate shows it.
function folderAfter(tree: CrateTreeNode[], folder: string, changed: string[], musicPath: string): string {
  const walk = (nodes: CrateTreeNode[], ancestors: CrateTreeNode[]): LocatedNode | null => {
    for (const node of nodes) {
      if (node.isTrack) continue;
      if (node.originalPath === folder) return { node, ancestors };
      const found = walk(node.children ?? [], [...ancestors, node]);
      if (found) return found;
    }
    return null;
  };
  const crate = walk(tree, []);
  return crate ? placeAfter(crate, changed, musicPath) : folder;
}
