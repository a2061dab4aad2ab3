import { trackNode, type CrateTreeNode } from "./crateTree";
import { locateNode, removeNode, replaceNode } from "./treeWalk";

/** A track dropped into a crate, to be listed there when the edits are applied. */
export interface PendingReference {
  trackPath: string;
  targetId: string;
}

export interface TreeEdits {
  tree: CrateTreeNode[];
  /** Node ids in the order each was first changed. */
  changed: string[];
  pending: PendingReference[];
}

export function pendingEditCount(edits: TreeEdits): number {
  return edits.changed.length + edits.pending.length;
}

function markChanged(changed: string[], ids: string[]): string[] {
  const added = ids.filter((id, at) => !changed.includes(id) && ids.indexOf(id) === at);
  return added.length ? [...changed, ...added] : changed;
}

/** Inserts `node` into the parent's children before `anchorId`, or last when there is none. */
function insertBefore(
  tree: CrateTreeNode[],
  parentId: string | null,
  anchorId: string | null,
  node: CrateTreeNode,
): CrateTreeNode[] {
  const into = (list: CrateTreeNode[]) => {
    const at = anchorId === null ? -1 : list.findIndex((child) => child.id === anchorId);
    return at < 0 ? [...list, node] : [...list.slice(0, at), node, ...list.slice(at)];
  };
  if (parentId === null) return into(tree);
  return replaceNode(tree, parentId, (parent) => ({ ...parent, children: into(parent.children ?? []) }));
}

/**
 * Any row takes the name given, once it is one name. A renamed reference row
 * renames the track's file in its own folder, wherever the reference is shown.
 */
export function renameNode(edits: TreeEdits, id: string, name: string): TreeEdits {
  const found = locateNode(edits.tree, id);
  if (!found) return edits;
  return {
    ...edits,
    tree: replaceNode(edits.tree, id, (node) => ({ ...node, name })),
    changed: markChanged(edits.changed, [id]),
  };
}

/**
 * Crates move with their whole subtree; tracks never move: each one dragged
 * into a crate adds a reference row there and stays where it was. `index` is
 * the widget's slot in the target's children counted with the dragged rows
 * still in place.
 */
export function moveNodes(
  edits: TreeEdits,
  draggedIds: string[],
  targetId: string | null,
  index: number,
): TreeEdits {
  const dragged = draggedIds
    .map((id) => locateNode(edits.tree, id)?.node)
    .filter((node): node is CrateTreeNode => node !== undefined);
  const crates = dragged.filter((node) => !node.isTrack);
  const tracks = targetId === null ? [] : dragged.filter((node) => node.isTrack);
  const located = targetId === null ? null : locateNode(edits.tree, targetId);
  const target = located?.node ?? null;
  if (targetId !== null && (!target || target.isTrack)) return edits;
  const lineage = located ? [...located.ancestors.map((node) => node.id), targetId] : [];
  if (crates.some((crate) => lineage.includes(crate.id))) return edits;

  // The slot is kept as the first row after it that stays in place, so rows
  // taken out of the same crate before the slot do not shift it.
  const siblings = targetId === null ? edits.tree : (target!.children ?? []);
  const movingIds = new Set(crates.map((crate) => crate.id));
  const anchor = siblings.slice(index).find((node) => !movingIds.has(node.id))?.id ?? null;

  let tree = edits.tree;
  for (const crate of crates) {
    const moving = locateNode(tree, crate.id)!.node;
    tree = insertBefore(removeNode(tree, crate.id), targetId, anchor, moving);
  }
  // References go where the slot was, ahead of the crates just placed there.
  const trackAnchor = crates.length > 0 ? crates[0].id : anchor;
  const pending = [...edits.pending];
  for (const track of tracks) {
    tree = insertBefore(tree, targetId, trackAnchor, trackNode(track.originalPath, true, track.name));
    pending.push({ trackPath: track.originalPath, targetId: targetId! });
  }
  return { tree, changed: markChanged(edits.changed, crates.map((crate) => crate.id)), pending };
}
