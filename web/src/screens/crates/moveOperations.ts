import type { CrateFileOperation } from "../../core/types";
import type { CrateTreeNode } from "./crateTree";
import { joinPath, pathAfterMoves, segmentCount } from "./paths";
import { absoluteTrackPath, listedBase, type ListedBase } from "./trackPaths";
import { locateNode } from "./treeWalk";

/** Where the node's folder or file is on disk before any edit is applied. */
function diskPath(node: CrateTreeNode, base: ListedBase | null): string {
  return node.isTrack ? absoluteTrackPath(node.originalPath, base) : node.originalPath;
}

/**
 * One folder or file move per changed node that now sits elsewhere or under
 * another name, in changed order among equals but deepest first, each source
 * where the moves before it leave it, so a folder moves only after the edits
 * inside it (the core may still run a move later when another frees its
 * destination). Each destination
 * is the present place of the node's crate (or the music folder), so a node
 * edited inside a crate that moves later is carried along by that move.
 */
export function collectMoveOperations(
  tree: CrateTreeNode[],
  changed: string[],
  musicPath: string,
): CrateFileOperation[] {
  const base = listedBase(tree, musicPath);
  const edited = changed
    .map((id) => locateNode(tree, id))
    .filter((found) => found !== null)
    .map(({ node, ancestors }) => ({ node, parent: ancestors[ancestors.length - 1] ?? null }))
    .map((edit) => ({ ...edit, source: diskPath(edit.node, base) }));
  const deepestFirst = edited
    .map((edit, order) => ({ ...edit, order, depth: segmentCount(edit.source) }))
    .sort((a, b) => b.depth - a.depth || a.order - b.order);

  const operations: CrateFileOperation[] = [];
  for (const { node, parent, source } of deepestFirst) {
    const from = pathAfterMoves(source, operations);
    const base = parent === null ? musicPath : pathAfterMoves(parent.originalPath, operations);
    const to = joinPath(base, [node.name]);
    if (to !== from) operations.push({ from, to });
  }
  return operations;
}
