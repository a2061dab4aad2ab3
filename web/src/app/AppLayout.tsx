import type { ReactNode } from "react";
import type { RouteKey } from "./routes";
import { Sidebar } from "./Sidebar";

interface Props {
  active: RouteKey;
  onNavigate: (route: RouteKey) => void;
  children: ReactNode;
}

export function AppLayout({ active, onNavigate, children }: Props) {
  return (
    <div className="app-shell">
      <Sidebar active={active} onNavigate={onNavigate} />
      <div className="app-content">{children}</div>
    </div>
  );
}
