import type { CrateTreeNode } from "./crateTree";
import { joinPath } from "./paths";

export interface LocatedNode {
  node: CrateTreeNode;
  /** From the top level down to the node's parent crate. */
  ancestors: CrateTreeNode[];
}

/**
 * Where the node's folder or file is once the edits are applied: below the
 * place of its top-level crate, which is the music folder once that crate was
 * moved or renamed, else its own folder (a crate whose parent is missing from
 * the plan is shown at the top level).
 */
export function placeAfter({ node, ancestors }: LocatedNode, changed: string[], musicPath: string): string {
  const [top, ...below] = [...ancestors, node];
  const base = changed.includes(top.id) ? joinPath(musicPath, [top.name]) : top.originalPath;
  return joinPath(base, below.map((crate) => crate.name));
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

/** The tree with the node `id` replaced by what `change` makes of it; untouched branches are kept as they are. */
export function replaceNode(
  tree: CrateTreeNode[],
  id: string,
  change: (node: CrateTreeNode) => CrateTreeNode,
): CrateTreeNode[] {
  return mapBranches(tree, (nodes) => {
    const at = nodes.findIndex((node) => node.id === id);
    return at < 0 ? nodes : nodes.map((node, i) => (i === at ? change(node) : node));
  });
}

/** The tree without the node `id`. */
export function removeNode(tree: CrateTreeNode[], id: string): CrateTreeNode[] {
  return mapBranches(tree, (nodes) =>
    nodes.some((node) => node.id === id) ? nodes.filter((node) => node.id !== id) : nodes,
  );
}

// Applies `edit` to every list of siblings, copying only the crates above a list it changed.
function mapBranches(
  nodes: CrateTreeNode[],
  edit: (nodes: CrateTreeNode[]) => CrateTreeNode[],
): CrateTreeNode[] {
  const edited = edit(nodes);
  let changed = edited !== nodes;
  const next = edited.map((node) => {
    if (!node.children) return node;
    const children = mapBranches(node.children, edit);
    if (children === node.children) return node;
    changed = true;
    return { ...node, children };
  });
  return changed ? next : nodes;
}
