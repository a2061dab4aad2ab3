import {
  Copy,
  Download,
  House,
  Library,
  ListTree,
  Plug,
  RefreshCw,
  Search,
  Settings,
  User,
  type LucideIcon,
} from "lucide-react";

export type RouteKey =
  | "home"
  | "library"
  | "crates"
  | "download"
  | "search"
  | "sync"
  | "duplicates"
  | "integrations"
  | "profile"
  | "settings";

export interface RouteEntry {
  route: RouteKey;
  label: string;
  icon: LucideIcon;
}

export const MAIN_ROUTES: RouteEntry[] = [
  { route: "home", label: "Início", icon: House },
  { route: "library", label: "Biblioteca", icon: Library },
  { route: "crates", label: "Crates", icon: ListTree },
  { route: "download", label: "Downloads", icon: Download },
  { route: "search", label: "Pesquisa", icon: Search },
  { route: "sync", label: "Sincronização", icon: RefreshCw },
  { route: "duplicates", label: "Duplicados", icon: Copy },
  { route: "integrations", label: "Integrações", icon: Plug },
];

export const FOOTER_ROUTES: RouteEntry[] = [
  { route: "profile", label: "Perfil", icon: User },
  { route: "settings", label: "Configurações", icon: Settings },
];
