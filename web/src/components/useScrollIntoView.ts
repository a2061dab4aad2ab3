import { useEffect, useRef } from "react";

/**
 * Brings the element into sight each time `shown` changes to a value (null,
 * undefined and false mean nothing is shown): a banner or progress that a
 * click brought up lands where the user sees it, not below the fold. A passive
 * effect, so it runs after the content area's own scroll reset of a new screen.
 */
export function useScrollIntoView<T extends Element>(shown: unknown) {
  const ref = useRef<T>(null);
  useEffect(() => {
    if (shown === null || shown === undefined || shown === false) return;
    ref.current?.scrollIntoView({ block: "nearest" });
  }, [shown]);
  return ref;
}
