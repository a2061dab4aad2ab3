import { act } from "@testing-library/react";
import { vi } from "vitest";

/**
 * Every element measures `px` high, so a virtualised list draws only what fits
 * the window; every box starts at the page's top and moves up as the window scrolls.
 */
export function giveRowsHeight(px: number) {
  vi.spyOn(HTMLElement.prototype, "offsetHeight", "get").mockReturnValue(px);
  vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(
    () => new DOMRect(0, -window.scrollY, 0, px),
  );
}

/** Scrolls `target` (the window unless given) to `top`, as the user's wheel would. */
export function scrollTo(top: number, target: HTMLElement | Window = window) {
  act(() => {
    if (target === window) Object.defineProperty(window, "scrollY", { configurable: true, value: top });
    else (target as HTMLElement).scrollTop = top;
    target.dispatchEvent(new Event("scroll"));
  });
}

export function scrollBack() {
  Object.defineProperty(window, "scrollY", { configurable: true, value: 0 });
}
