import { createContext, useContext } from "react";

/**
 * The element the screens scroll in (the layout's content area). Long lists
 * virtualise against it; without one (a screen shown on its own) they follow
 * the window.
 */
export const ScrollAreaContext = createContext<HTMLElement | null>(null);

export function useScrollArea(): HTMLElement | null {
  return useContext(ScrollAreaContext);
}
