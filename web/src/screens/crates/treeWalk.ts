import type { CrateTreeNode } from "./crateTree";

export interface LocatedNode {
  node: CrateTreeNode;
  /** From the top level down to the node's parent crate. */
  ancestors: CrateTreeNode[];
}

export function locateNode(tree: CrateTreeNode[], id: string): LocatedNode | null {
  const walk = (nodes: CrateTreeNode[], ancestors: CrateTreeNode[]): LocatedNode | null => {
    for (const node of nodes) {
      if (node.id === id) return { node, ancestors };
      if (node.children) {
        const found = walk(node.children, [...ancestors, node]);
        if (found) return found;
      }
    }
    return null;
  };
  return walk(tree, []);
}

/** A copy of the tree with the node `id` replaced by what `change` makes of it. */
export function replaceNode(
  tree: CrateTreeNode[],
  id: string,
  change: (node: CrateTreeNode) => CrateTreeNode,
): CrateTreeNode[] {
  return tree.map((node) => {
    if (node.id === id) return change(node);
    return node.children ? { ...node, children: replaceNode(node.children, id, change) } : node;
  });
}

/** A copy of the tree without the node `id`. */
export function removeNode(tree: CrateTreeNode[], id: string): CrateTreeNode[] {
  return tree
    .filter((node) => node.id !== id)
    .map((node) => (node.children ? { ...node, children: removeNode(node.children, id) } : node));
}
