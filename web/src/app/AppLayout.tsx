import { useCallback, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { ScrollAreaContext } from "../components/ScrollArea";
import { focusFell } from "../components/useTakeFallenFocus";
import type { RouteKey } from "./routes";
import { Sidebar } from "./Sidebar";

interface Props {
  active: RouteKey;
  onNavigate: (route: RouteKey) => void;
  children: ReactNode;
}

export function AppLayout({ active, onNavigate, children }: Props) {
  const content = useRef<HTMLDivElement | null>(null);
  const [scrollArea, setScrollArea] = useState<HTMLDivElement | null>(null);
  const holdContent = useCallback((element: HTMLDivElement | null) => {
    content.current = element;
    setScrollArea(element);
  }, []);
  // The content area outlives its screens: each route opens at the top, not
  // where the previous screen was scrolled to.
  useLayoutEffect(() => {
    if (content.current) content.current.scrollTop = 0;
  }, [active]);
  // A sidebar choice takes the keyboard into the new screen in the commit that
  // draws it, so the next Tab reaches its first control rather than the rest
  // of the sidebar; so does the first screen, when the gate button that led
  // to the layout went with the gate.
  const shownRoute = useRef<RouteKey | null>(null);
  useLayoutEffect(() => {
    const previous = shownRoute.current;
    shownRoute.current = active;
    if (previous === active || (previous === null && !focusFell())) return;
    const area = content.current;
    const heading = area?.querySelector<HTMLElement>(".screen-header h2");
    (heading ?? area)?.focus({ preventScroll: true });
  }, [active]);

  return (
    <div className="app-shell">
      <Sidebar active={active} onNavigate={onNavigate} />
      <div
        className="app-content"
        ref={holdContent}
        tabIndex={-1}
      >
        <ScrollAreaContext.Provider value={scrollArea}>{children}</ScrollAreaContext.Provider>
      </div>
    </div>
  );
}
