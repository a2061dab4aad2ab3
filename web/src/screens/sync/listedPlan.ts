import type { SyncPlan } from "../../core/types";

/**
 * What the preview list reads of a plan. The tracks each crate will hold
 * and those it keeps from outside the folder are as many again as the plan's
 * changes: dropped at once, they go with the answer's other garbage instead
 * of staying with the list until the next preview replaces it.
 */
export function listedPlan(plan: SyncPlan): SyncPlan {
  return {
    ...plan,
    changes: plan.changes.map((change) => ({ ...change, tracks_after: [], extra_tracks: [] })),
  };
}
