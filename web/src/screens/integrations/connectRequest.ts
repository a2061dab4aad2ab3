import type { ConnectSoulseekRequest } from "../../core/types";

export const INVALID_PORT = "Porta do Soulseek inválida.";

/** The leading digits in base 10, so "5030.7" gives 5030; null when out of range. */
export function parsePort(text: string): number | null {
  const port = Number.parseInt(text, 10);
  if (Number.isNaN(port) || port < 1 || port > 65535) return null;
  return port;
}

export interface SoulseekForm {
  user: string;
  password: string;
  sharing: boolean;
  sharedPath: string | null;
  host: string;
}

export function connectRequest(form: SoulseekForm, port: number): ConnectSoulseekRequest {
  return {
    soulseek_username: form.user.trim(),
    soulseek_password: form.password.trim() || null,
    share_enabled: form.sharing,
    share_path: form.sharing ? form.sharedPath : null,
    host: form.host.trim() || "127.0.0.1",
    port,
  };
}
