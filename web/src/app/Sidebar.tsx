import type { LucideIcon } from "lucide-react";
import { Logo } from "../components/Logo";
import { FOOTER_ROUTES, MAIN_ROUTES, type RouteEntry, type RouteKey } from "./routes";

interface SidebarLinkProps {
  route: RouteKey;
  label: string;
  icon: LucideIcon;
  active: boolean;
  onNavigate: (route: RouteKey) => void;
}

export function SidebarLink({ route, label, icon: Icon, active, onNavigate }: SidebarLinkProps) {
  return (
    <button
      type="button"
      className={active ? "app-sidebar-link active" : "app-sidebar-link"}
      onClick={() => onNavigate(route)}
    >
      <Icon size={18} aria-hidden="true" />
      <span>{label}</span>
    </button>
  );
}

interface SidebarProps {
  active: RouteKey;
  onNavigate: (route: RouteKey) => void;
}

export function Sidebar({ active, onNavigate }: SidebarProps) {
  const entries = (routes: RouteEntry[]) =>
    routes.map(({ route, label, icon }) => (
      <li key={route}>
        <SidebarLink
          route={route}
          label={label}
          icon={icon}
          active={route === active}
          onNavigate={onNavigate}
        />
      </li>
    ));
  return (
    <nav className="app-sidebar">
      <Logo className="app-sidebar-logo" />
      <ul className="app-sidebar-nav">{entries(MAIN_ROUTES)}</ul>
      <ul className="app-sidebar-nav app-sidebar-nav-footer">{entries(FOOTER_ROUTES)}</ul>
    </nav>
  );
}
