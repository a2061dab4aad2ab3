import type { CrateTreeNode } from "./crateTree";
import type { TreeEdits } from "./treeEdits";
import { placeAfter } from "./treeWalk";

/**
 * The folders of the crates the user has closed, as the edits leave them
 * named and placed: after an apply the reloaded tree has new nodes, and these
 * paths are how its crates are known again.
 */
export function closedCratePaths(
  { tree, changed }: Pick<TreeEdits, "tree" | "changed">,
  isOpen: (id: string) => boolean,
  musicPath: string,
): Set<string> {
  const closed = new Set<string>();
  const walk = (nodes: CrateTreeNode[], ancestors: CrateTreeNode[]) => {
    for (const node of nodes) {
      if (node.isTrack || !node.children) continue;
      if (!isOpen(node.id)) closed.add(placeAfter({ node, ancestors }, changed, musicPath));
      walk(node.children, [...ancestors, node]);
    }
  };
  walk(tree, []);
  return closed;
}

/** The widget's first open state for a freshly built tree: every crate open but those closed before. */
export function openStateFor(tree: CrateTreeNode[], closed: ReadonlySet<string>): Record<string, boolean> {
  const state: Record<string, boolean> = {};
  const walk = (nodes: CrateTreeNode[]) => {
    for (const node of nodes) {
      if (node.isTrack || !node.children) continue;
      if (closed.has(node.originalPath)) state[node.id] = false;
      walk(node.children);
    }
  };
  walk(tree);
  return state;
}
