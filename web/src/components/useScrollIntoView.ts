import { useEffect, useRef } from "react";

// What the user does to move on; until then a shown element is kept in sight.
const USER_MOVES = ["wheel", "pointerdown", "keydown", "touchstart"] as const;

// Only the latest shown element is kept: two kept at once could pull the
// view back and forth.
let stopKeeping: (() => void) | null = null;

function within(element: Element, scrolled: EventTarget | null): boolean {
  const box =
    scrolled instanceof Element
      ? scrolled.getBoundingClientRect()
      : new DOMRect(0, 0, window.innerWidth, window.innerHeight);
  const r = element.getBoundingClientRect();
  return r.top >= box.top && r.bottom <= box.bottom;
}

/**
 * Keeps the element in sight until the user moves on. A focused field held
 * out of use while its work ran (useHeldInput) comes back into use with the
 * answer, and WebKit then scrolls that field back into view on its own, a
 * moment later: a message far below it would be left cut off at the window's
 * edge. A scroll that takes the element out of sight before the user has
 * wheeled, pointed, touched or pressed a key brings it back.
 */
function keepInSight(element: Element): () => void {
  stopKeeping?.();
  const keep = (event: Event) => {
    if (!element.isConnected) return stop();
    // Only a scroll of a box that holds the element moves it.
    if (event.target instanceof Element && !event.target.contains(element)) return;
    if (!within(element, event.target)) element.scrollIntoView({ block: "nearest" });
  };
  const stop = () => {
    document.removeEventListener("scroll", keep, true);
    for (const type of USER_MOVES) document.removeEventListener(type, stop, true);
    if (stopKeeping === stop) stopKeeping = null;
  };
  document.addEventListener("scroll", keep, true);
  for (const type of USER_MOVES) document.addEventListener(type, stop, true);
  stopKeeping = stop;
  return stop;
}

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
    const element = ref.current;
    if (!element) return;
    element.scrollIntoView({ block: "nearest" });
    return keepInSight(element);
  }, [shown]);
  return ref;
}
