import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { outOfUse } from "../../test/buttons";
import { AppRoot } from "../../app/AppRoot";
import type { AccountUser, AppConfig } from "../../core/types";
import { deferred, installFakeCore } from "../../test/fakeCore";
import { appConfig, bootstrapResult, USER } from "../../test/fixtures";
import { OnboardingFlow } from "./OnboardingFlow";

const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;
const input = (label: string) => screen.getByLabelText(label) as HTMLInputElement;

function stored(initial: AppConfig) {
  let config = initial;
  return {
    get: () => config,
    handlers: {
      get_config: () => config,
      save_config: (args: Record<string, unknown>) => {
        config = args.config as AppConfig;
      },
    },
  };
}

async function reachStep(step: "profile" | "folders" | "integrations") {
  await userEvent.click(button("Começar"));
  if (step === "profile") return;
  await userEvent.click(button("Continuar"));
  await screen.findByRole("heading", { name: "Sua biblioteca" });
  if (step === "folders") return;
  await userEvent.click(button("Continuar"));
  await screen.findByRole("heading", { name: "Integrações" });
}

describe("onboarding", () => {
  it("walks a new user through the four steps into the app", async () => {
    const settings = stored(appConfig({ onboarding_completed: false }));
    const connect = deferred();
    const core = installFakeCore({
      ...settings.handlers,
      bootstrap_app: () => bootstrapResult(),
      update_profile: () => USER,
      pick_music_folder: () => "/home/ana/Música",
      pick_serato_folder: () => null,
      connect_soulseek: () => connect.promise,
    });
    render(<AppRoot />);

    await screen.findByRole("heading", { name: "Bem-vindo, Ana Souza!" });
    await userEvent.click(button("Começar"));
    // Each step takes the keyboard from the button that led to it.
    expect(document.activeElement).toBe(screen.getByRole("heading", { name: "Seu perfil de DJ" }));
    expect(input("Nome artístico").value).toBe("Ana Souza");
    await userEvent.type(input("Estilos musicais (separados por vírgula)"), "house, , techno,");
    await userEvent.click(button("Continuar"));

    expect(document.activeElement).toBe(await screen.findByRole("heading", { name: "Sua biblioteca" }));
    expect(core.argsOf("update_profile")).toEqual([
      { request: { music_styles: ["house", "techno"], artist_name: "Ana Souza" } },
    ]);
    const [chooseMusic, chooseSerato] = screen.getAllByRole("button", { name: "Escolher…" });
    await userEvent.click(chooseMusic);
    await screen.findByText("/home/ana/Música");
    await userEvent.click(chooseSerato);
    expect(screen.getAllByText("Nenhuma pasta selecionada")).toHaveLength(1);
    expect(core.argsOf("save_config")).toHaveLength(1);
    expect(settings.get().music_library_path).toBe("/home/ana/Música");
    await userEvent.click(button("Continuar"));

    await screen.findByRole("heading", { name: "Integrações" });
    expect(outOfUse(button("Conectar Soulseek"))).toBe(true);
    await userEvent.type(input("Usuário do Soulseek"), "  ana_dj ");
    await userEvent.type(input("Senha do Soulseek"), "   ");
    await userEvent.click(button("Conectar Soulseek"));
    expect(outOfUse(button("Conectando…"))).toBe(true);
    expect(document.activeElement).toBe(button("Conectando…"));
    expect(outOfUse(button("Pular por enquanto"))).toBe(true);
    core.emit("soulseek-connect-progress", { phase: "checking_installation", message: "Verificando instalação do slskd…" });
    core.emit("soulseek-connect-progress", { phase: "starting_service", message: "Iniciando serviço…" });
    const items = await screen.findAllByRole("listitem");
    expect(items.map((li) => li.textContent)).toEqual([
      "✓ Verificando instalação do slskd",
      "… Iniciando serviço…",
    ]);
    expect(core.argsOf("connect_soulseek")).toEqual([
      {
        request: {
          soulseek_username: "ana_dj",
          soulseek_password: null,
          share_enabled: false,
          share_path: null,
          host: "127.0.0.1",
          port: 5030,
        },
      },
    ]);
    // Stored by the core while connecting; finishing must not lose it.
    settings.handlers.save_config({ config: { ...settings.get(), soulseek_username: "ana_dj" } });
    connect.resolve(null);

    expect(await screen.findByText("Soulseek conectado com sucesso.")).toBeTruthy();
    expect(document.activeElement).toBe(button("Concluir"));
    expect(core.listenerCount("soulseek-connect-progress")).toBe(0);
    await userEvent.click(button("Concluir"));

    await screen.findByRole("navigation");
    expect(settings.get()).toMatchObject({
      onboarding_completed: true,
      soulseek_username: "ana_dj",
      music_library_path: "/home/ana/Música",
    });
    expect(core.commands().slice(-4)).toEqual(["get_config", "save_config", "bootstrap_app", "get_config"]);
  });

  it("greets without a name and starts with an empty artist name when there is no user", async () => {
    installFakeCore({ get_config: () => appConfig({ onboarding_completed: false }) });
    render(<OnboardingFlow user={null} onFinished={() => {}} />);
    expect(screen.getByRole("heading", { name: "Bem-vindo!" })).toBeTruthy();
    await reachStep("profile");
    expect(input("Nome artístico").value).toBe("");
  });

  it.each([
    { name: "blank artist name and styles of commas", artist: "   ", styles: " , ,", request: { music_styles: [] } },
    { name: "artist name trimmed, repeats kept", artist: " DJ Ana ", styles: "house,house", request: { artist_name: "DJ Ana", music_styles: ["house", "house"] } },
  ])("sends the profile request: $name", async ({ artist, styles, request }) => {
    const user: AccountUser = { ...USER, artist_name: "Antigo" };
    const core = installFakeCore({ get_config: () => appConfig(), update_profile: () => user });
    render(<OnboardingFlow user={user} onFinished={() => {}} />);
    await reachStep("profile");
    expect(input("Nome artístico").value).toBe("Antigo");
    await userEvent.clear(input("Nome artístico"));
    if (artist) await userEvent.type(input("Nome artístico"), artist);
    await userEvent.type(input("Estilos musicais (separados por vírgula)"), styles);
    await userEvent.click(button("Continuar"));
    await screen.findByRole("heading", { name: "Sua biblioteca" });
    expect(core.argsOf("update_profile")).toEqual([{ request }]);
  });

  it("stays on the profile step with the failure text", async () => {
    installFakeCore({
      get_config: () => appConfig(),
      update_profile: () => {
        throw "Sessão expirada. Faça login novamente.";
      },
    });
    render(<OnboardingFlow user={USER} onFinished={() => {}} />);
    await reachStep("profile");
    await userEvent.click(button("Continuar"));
    expect(await screen.findByText("Sessão expirada. Faça login novamente.")).toBeTruthy();
    expect(button("Continuar").disabled).toBe(false);
    expect(input("Nome artístico").value).toBe("Ana Souza");
  });

  it("after a failed connect keeps the form and lets the user skip", async () => {
    const settings = stored(appConfig({ onboarding_completed: false }));
    const onFinished = vi.fn();
    const core = installFakeCore({
      ...settings.handlers,
      update_profile: () => USER,
      connect_soulseek: () => {
        core.emit("soulseek-connect-progress", { phase: "checking_installation", message: "Verificando instalação do slskd…" });
        throw "A porta 5030 já está em uso.";
      },
    });
    render(<OnboardingFlow user={USER} onFinished={onFinished} />);
    await reachStep("integrations");
    await userEvent.type(input("Usuário do Soulseek"), "ana");
    await userEvent.type(input("Senha do Soulseek"), "segredo");
    await userEvent.click(button("Conectar Soulseek"));

    expect(await screen.findByText("A porta 5030 já está em uso.")).toBeTruthy();
    expect(screen.getAllByRole("listitem").map((li) => li.textContent)).toEqual([
      "✓ Verificando instalação do slskd",
    ]);
    expect(input("Senha do Soulseek").value).toBe("segredo");
    expect(core.argsOf("connect_soulseek")[0]).toMatchObject({ request: { soulseek_password: "segredo" } });

    await userEvent.click(button("Pular por enquanto"));
    expect(onFinished).toHaveBeenCalledOnce();
    expect(settings.get().onboarding_completed).toBe(true);
  });

  it("shows a failed finish and lets the user try again", async () => {
    let failSave = true;
    const onFinished = vi.fn();
    installFakeCore({
      get_config: () => appConfig({ onboarding_completed: false }),
      update_profile: () => USER,
      save_config: () => {
        if (failSave) throw "Permission denied (os error 13)";
      },
    });
    render(<OnboardingFlow user={USER} onFinished={onFinished} />);
    await reachStep("integrations");
    await userEvent.click(button("Pular por enquanto"));
    expect(await screen.findByText("Permission denied (os error 13)")).toBeTruthy();
    expect(button("Pular por enquanto").disabled).toBe(false);
    expect(onFinished).not.toHaveBeenCalled();
    failSave = false;
    await userEvent.click(button("Pular por enquanto"));
    expect(onFinished).toHaveBeenCalledOnce();
  });

  it("shows the core's text when connect_soulseek does not exist yet", async () => {
    installFakeCore({ get_config: () => appConfig(), update_profile: () => USER });
    render(<OnboardingFlow user={USER} onFinished={() => {}} />);
    await reachStep("integrations");
    await userEvent.type(input("Usuário do Soulseek"), "ana");
    await userEvent.click(button("Conectar Soulseek"));
    expect(await screen.findByText("Command connect_soulseek not found")).toBeTruthy();
  });
});
