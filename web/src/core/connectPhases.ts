import type { ConnectPhase, SoulseekConnectProgressPayload } from "./types";

export const CONNECT_PHASE_LABELS: Record<ConnectPhase, string> = {
  checking_installation: "Verificando instalação",
  downloading: "Baixando",
  installing: "Instalando",
  writing_config: "Criando configuração",
  starting_service: "Iniciando serviço",
  connecting_to_network: "Conectando à rede Soulseek",
  connected: "Conectado",
};

/**
 * One line of the connect progress list. A message that already says what its
 * phase's label says stands alone, and a finished step drops the ellipsis that
 * told it was under way.
 */
export function connectStepText(item: SoulseekConnectProgressPayload, finished: boolean): string {
  const label = CONNECT_PHASE_LABELS[item.phase] ?? item.phase;
  const message = finished ? item.message.replace(/\s*…$/u, "") : item.message;
  const says = (text: string) => text.toLocaleLowerCase("pt-BR");
  let text: string;
  if (message.trim() === "") text = label;
  else if (says(message).startsWith(says(label))) text = message;
  else text = `${label} — ${message}`;
  return `${finished ? "✓" : "…"} ${text}`;
}
