import type { EventCallback, Unlisten } from "./client";

/** Where a screen that can be left mid-run keeps the running action's unsubscribe. */
export interface ProgressSlot {
  current: Unlisten | null;
}

/**
 * Subscribes first and invokes only once the subscription stands, so no event
 * of this run is missed; unsubscribes when the command settles, whatever the
 * outcome. A failed subscription fails the action and the command never runs.
 */
export async function withProgress<P, T>(
  subscribe: (callback: EventCallback<P>) => Promise<Unlisten>,
  onProgress: EventCallback<P>,
  run: () => Promise<T>,
  slot?: ProgressSlot,
): Promise<T> {
  const unlisten = await subscribe(onProgress);
  if (slot) slot.current = unlisten;
  try {
    return await run();
  } finally {
    if (slot && slot.current === unlisten) slot.current = null;
    unlisten();
  }
}
