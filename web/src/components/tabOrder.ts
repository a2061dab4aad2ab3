// The page's own order of keyboard stops, for widgets that move the focus by
// hand: only what Tab itself would reach, in document order.

const CANDIDATES =
  "a[href], button, input, select, textarea, summary, [tabindex], [contenteditable]:not([contenteditable='false'])";

function reachable(element: HTMLElement): boolean {
  if (element.tabIndex < 0) return false;
  if ((element as HTMLButtonElement).disabled) return false;
  if (element.closest("[inert], fieldset[disabled]")) return false;
  // Not drawn (display: none, a closed details block): Tab passes it by.
  if (element.getClientRects().length === 0) return false;
  return getComputedStyle(element).visibility !== "hidden";
}

/**
 * Puts the keyboard on the first stop after `widget` (or the last before it),
 * leaving out everything inside it. A stop that does not take the focus when
 * asked is passed by: WebKitGTK lays out the inputs of a closed details block,
 * so they look reachable, yet refuse it. Answers false when the focus did not
 * move, so the key can keep its default.
 */
export function focusBeside(widget: HTMLElement, forward: boolean): boolean {
  const stops = [...document.body.querySelectorAll<HTMLElement>(CANDIDATES)].filter(
    (element) => !widget.contains(element) && reachable(element),
  );
  const follows = (element: HTMLElement) =>
    (widget.compareDocumentPosition(element) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0;
  const beside = forward ? stops.filter(follows) : stops.filter((element) => !follows(element)).reverse();
  return beside.some((element) => {
    element.focus();
    return document.activeElement === element;
  });
}
