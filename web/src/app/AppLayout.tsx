import { useCallback, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { ScrollAreaContext } from "../components/ScrollArea";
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
  // of the sidebar.
  const shownRoute = useRef(active);
  useLayoutEffect(() => {
    if (shownRoute.current === active) return;
    shownRoute.current = active;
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
