import type { CrateFileOperation } from "../../core/types";
import type { CrateTreeNode } from "./crateTree";
import { folderOf, joinPath, pathAfterMoves, segmentCount } from "./paths";
import { absoluteTrackPath, listedBase, type ListedBase } from "./trackPaths";
import { locateNode } from "./treeWalk";

/** Where the node's folder or file is on disk before any edit is applied. */
function diskPath(node: CrateTreeNode, base: ListedBase | null): string {
  return node.isTrack ? absoluteTrackPath(node.originalPath, base) : node.originalPath;
}

/** A changed node's move, with the node it comes from. */
export interface MoveEdit {
  id: string;
  operation: CrateFileOperation;
}

/**
 * One folder or file move per changed node that now sits elsewhere or under
 * another name, in changed order among equals but deepest first, each source
 * where the moves before it leave it, so a folder moves only after the edits
 * inside it (the core may still run a move later when another frees its
 * destination). Each destination is the present place of the node's crate
 * (or the music folder), so a node edited inside a crate that moves later is
 * carried along by that move; a reference row names the file where it is, in
 * its own folder, whichever crate shows it. Each move names the node's own
 * name too, for the core to hold it to one name.
 */
export function collectMoveEdits(tree: CrateTreeNode[], changed: string[], musicPath: string): MoveEdit[] {
  const base = listedBase(tree, musicPath);
  const edited = changed
    .map((id) => locateNode(tree, id))
    .filter((found) => found !== null)
    .map(({ node, ancestors }) => ({ node, parent: ancestors[ancestors.length - 1] ?? null }))
    .map((edit) => ({ ...edit, source: diskPath(edit.node, base) }));
  const deepestFirst = edited
    .map((edit, order) => ({ ...edit, order, depth: segmentCount(edit.source) }))
    .sort((a, b) => b.depth - a.depth || a.order - b.order);

  const moves: MoveEdit[] = [];
  const operations = () => moves.map((move) => move.operation);
  for (const { node, parent, source } of deepestFirst) {
    const from = pathAfterMoves(source, operations());
    const folder = node.isReference
      ? folderOf(from)
      : parent === null
        ? musicPath
        : pathAfterMoves(parent.originalPath, operations());
    const to = joinPath(folder, [node.name]);
    if (to !== from) moves.push({ id: node.id, operation: { from, to, name: node.name } });
  }
  return moves;
}

export function collectMoveOperations(
  tree: CrateTreeNode[],
  changed: string[],
  musicPath: string,
): CrateFileOperation[] {
  return collectMoveEdits(tree, changed, musicPath).map((move) => move.operation);
}

/**
 * The nodes whose moves a refusal names by a path of theirs; empty when it
 * names none of them and so speaks of the batch as a whole.
 */
export function editsNamedIn(message: string, moves: MoveEdit[]): string[] {
  const named = ({ operation }: MoveEdit) =>
    message.includes(`'${operation.from}'`) || message.includes(`'${operation.to}'`);
  return moves.filter(named).map((move) => move.id);
}
