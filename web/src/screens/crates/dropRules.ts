import type { CrateTreeNode } from "./crateTree";

/**
 * Refused: a drop into a track, a crate into itself or a crate below it, and
 * tracks anywhere but into a crate. `lineage` holds the target's id and its
 * ancestors' ids; the target is null for the top level.
 */
export function dropRefused(
  target: CrateTreeNode | null,
  lineage: string[],
  dragged: CrateTreeNode[],
): boolean {
  if (target?.isTrack) return true;
  if (dragged.some((node) => !node.isTrack && lineage.includes(node.id))) return true;
  return target === null && dragged.some((node) => node.isTrack);
}
