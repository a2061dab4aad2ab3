import { useLayoutEffect, type RefObject } from "react";

/** True when no control holds the keyboard: the one that had it went from the page. */
export function focusFell(): boolean {
  const active = document.activeElement;
  return active === null || active === document.body;
}

/**
 * Each time `shown` changes to a value (null, undefined and false mean
 * nothing is shown), the element takes the keyboard if the control that had
 * it went in the same change: a busy button replaced by its result hands its
 * place to that result, and the next Tab goes on from there. In the commit
 * that draws it, before anything else can take the focus.
 */
export function useTakeFallenFocus(ref: RefObject<HTMLElement | null>, shown: unknown) {
  useLayoutEffect(() => {
    if (shown === null || shown === undefined || shown === false) return;
    if (focusFell()) ref.current?.focus({ preventScroll: true });
  }, [shown]);
}
