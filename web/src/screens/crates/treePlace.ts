import type { CrateTreeNode } from "./crateTree";
import { joinPath } from "./paths";

/**
 * The folders of the crates the user has closed, as they are named and placed
 * now: after an apply the reloaded tree has new nodes, and these paths are how
 * its crates are known again.
 */
export function closedCratePaths(
  tree: CrateTreeNode[],
  isOpen: (id: string) => boolean,
  musicPath: string,
): Set<string> {
  const closed = new Set<string>();
  const walk = (nodes: CrateTreeNode[], names: string[]) => {
    for (const node of nodes) {
      if (node.isTrack || !node.children) continue;
      const path = [...names, node.name];
      if (!isOpen(node.id)) closed.add(joinPath(musicPath, path));
      walk(node.children, path);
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
