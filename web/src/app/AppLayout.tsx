import { useLayoutEffect, useRef, type ReactNode } from "react";
import type { RouteKey } from "./routes";
import { Sidebar } from "./Sidebar";

interface Props {
  active: RouteKey;
  onNavigate: (route: RouteKey) => void;
  children: ReactNode;
}

export function AppLayout({ active, onNavigate, children }: Props) {
  const content = useRef<HTMLDivElement>(null);
  // The content area outlives its screens: each route opens at the top, not
  // where the previous screen was scrolled to.
  useLayoutEffect(() => {
    if (content.current) content.current.scrollTop = 0;
  }, [active]);

  return (
    <div className="app-shell">
      <Sidebar active={active} onNavigate={onNavigate} />
      <div className="app-content" ref={content}>
        {children}
      </div>
    </div>
  );
}
