import { useEffect, useRef } from "react";
import type { ProgressSlot } from "../core/progress";

/**
 * The slot where a screen that can be left mid-run keeps the running action's
 * unsubscribe; closing the screen ends the subscription at once.
 */
export function useProgressSlot(): ProgressSlot {
  const slot = useRef<ProgressSlot>({ current: null });
  useEffect(() => {
    const held = slot.current;
    return () => {
      const unlisten = held.current;
      held.current = null;
      unlisten?.();
    };
  }, []);
  return slot.current;
}
