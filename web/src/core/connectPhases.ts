import type { ConnectPhase } from "./types";

export const CONNECT_PHASE_LABELS: Record<ConnectPhase, string> = {
  checking_installation: "Verificando instalação",
  downloading: "Baixando",
  installing: "Instalando",
  writing_config: "Criando configuração",
  starting_service: "Iniciando serviço",
  connecting_to_network: "Conectando à rede Soulseek",
  connected: "Conectado",
};
