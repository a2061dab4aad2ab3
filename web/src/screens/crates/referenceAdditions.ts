import type { CrateFileOperation, CrateReferenceAddition } from "../../core/types";
import { pathAfterMoves, segmentsBelow } from "./paths";
import type { PendingReference } from "./treeEdits";
import { absoluteTrackPath, listedTrackPath } from "./trackPaths";
import { locateNode } from "./treeWalk";
import type { CrateTreeNode } from "./crateTree";

/**
 * One addition per dropped track, in drop order, repeats kept. Both names are
 * the ones the apply leaves behind: the moves run first, so the crate is named
 * after its folder's new place, and a track whose folder moves is listed at
 * its new path.
 */
export function referenceAdditions(
  tree: CrateTreeNode[],
  pending: PendingReference[],
  operations: CrateFileOperation[],
  musicPath: string,
): CrateReferenceAddition[] {
  const additions: CrateReferenceAddition[] = [];
  for (const { trackPath, targetId } of pending) {
    const crate = locateNode(tree, targetId)?.node;
    if (!crate) continue;
    additions.push({
      track_path: trackPathAfter(trackPath, operations, musicPath),
      crate_file_name: crateFileNameAfter(crate, operations, musicPath),
    });
  }
  return additions;
}

function trackPathAfter(listed: string, operations: CrateFileOperation[], musicPath: string) {
  const before = absoluteTrackPath(listed, musicPath);
  const after = pathAfterMoves(before, operations);
  return after === before ? listed : listedTrackPath(after, listed, musicPath);
}

function crateFileNameAfter(crate: CrateTreeNode, operations: CrateFileOperation[], musicPath: string) {
  const folder = pathAfterMoves(crate.originalPath, operations);
  const segments = folder === crate.originalPath ? null : segmentsBelow(musicPath, folder);
  return segments ? `${segments.join("%%")}.crate` : crate.crateFileName!;
}
