import { describe, expect, it } from "vitest";
import { connectStepText } from "./connectPhases";
import type { ConnectPhase } from "./types";

describe("connect progress line", () => {
  const cases: { phase: ConnectPhase | string; message: string; finished: boolean; text: string }[] = [
    { phase: "downloading", message: "Baixando o slskd…", finished: true, text: "✓ Baixando o slskd" },
    { phase: "downloading", message: "Baixando o slskd…", finished: false, text: "… Baixando o slskd…" },
    { phase: "writing_config", message: "Criando configuração…", finished: true, text: "✓ Criando configuração" },
    { phase: "connected", message: "Conectado à rede Soulseek.", finished: true, text: "✓ Conectado à rede Soulseek." },
    // A message that does not repeat its label keeps the label before it.
    { phase: "starting_service", message: "Porta 5030 livre…", finished: true, text: "✓ Iniciando serviço — Porta 5030 livre" },
    { phase: "installing", message: "", finished: true, text: "✓ Instalando" },
    { phase: "unheard_of", message: "Algo novo…", finished: false, text: "… unheard_of — Algo novo…" },
  ];
  it.each(cases)("$phase, finished $finished: $text", ({ phase, message, finished, text }) => {
    expect(connectStepText({ phase: phase as ConnectPhase, message }, finished)).toBe(text);
  });
});
