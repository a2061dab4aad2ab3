import type { CrateChange } from "../../core/types";
import { joinPath, lastSegment } from "./paths";

export interface CrateTreeNode {
  id: string;
  /** The only field an edit changes. */
  name: string;
  isTrack: boolean;
  /** Where the node was when the tree was built: a crate's folder, a track's listed path. */
  originalPath: string;
  crateFileName?: string;
  isReference?: boolean;
  /** Present, possibly empty, on every crate; tracks first, then sub-crates. */
  children?: CrateTreeNode[];
}

let lastNodeId = 0;

/** Ids come from one counter for the page's whole life, so none is ever reused. */
function nextNodeId(): string {
  lastNodeId += 1;
  return `node-${lastNodeId}`;
}

export function trackNode(path: string, isReference: boolean, name = lastSegment(path)): CrateTreeNode {
  return { id: nextNodeId(), name, isTrack: true, originalPath: path, isReference };
}

function crateSegments(change: CrateChange): string[] {
  return change.source_path.length > 0 ? change.source_path : [change.file_name];
}

/**
 * One crate node per planned change, nested as the folders are. Parents come
 * before their children because the changes are taken fewest segments first;
 * a crate whose parent is not in the plan is shown at the top level.
 */
export function buildCrateTree(changes: CrateChange[], musicPath: string): CrateTreeNode[] {
  const byDepth = changes
    .map((change, order) => ({ change, order, segments: crateSegments(change) }))
    .sort((a, b) => a.segments.length - b.segments.length || a.order - b.order);
  const top: CrateTreeNode[] = [];
  const byKey = new Map<string, CrateTreeNode>();
  for (const { change, segments } of byDepth) {
    const extra = new Set(change.extra_tracks);
    const crate: CrateTreeNode = {
      id: nextNodeId(),
      name: segments[segments.length - 1],
      isTrack: false,
      originalPath: joinPath(musicPath, segments),
      crateFileName: change.file_name,
      children: change.tracks_after.map((path) => trackNode(path, extra.has(path))),
    };
    byKey.set(segments.join("%%"), crate);
    const parent = segments.length > 1 ? byKey.get(segments.slice(0, -1).join("%%")) : undefined;
    if (parent) parent.children!.push(crate);
    else top.push(crate);
  }
  return top;
}
