import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type { AppConfig, BootstrapResult } from "../core/types";
import { deferred, installFakeCore } from "../test/fakeCore";
import { appConfig, bootstrapResult, versionCheck } from "../test/fixtures";
import { AppRoot } from "./AppRoot";
import { outOfUse } from "../test/buttons";

function startWith(bootstrap: BootstrapResult | (() => unknown), config: AppConfig | (() => unknown) = appConfig()) {
  const core = installFakeCore({
    bootstrap_app: typeof bootstrap === "function" ? bootstrap : () => bootstrap,
    get_config: typeof config === "function" ? config : () => config,
  });
  render(<AppRoot />);
  return core;
}

const heading = (name: string) => screen.findByRole("heading", { name });
const sidebar = () => screen.findByRole("navigation");

describe("start-up check", () => {
  const cases: {
    name: string;
    bootstrap: BootstrapResult;
    config?: AppConfig;
    shows: () => Promise<HTMLElement>;
    readsSettings: boolean;
  }[] = [
    {
      name: "maintenance comes before a mandatory update and the sign-in",
      bootstrap: bootstrapResult({
        service: { available: false, maintenance_message: null },
        version_check: versionCheck({ mandatory: true }),
        user: null,
      }),
      shows: () => heading("Em manutenção"),
      readsSettings: false,
    },
    {
      name: "a mandatory update comes before the sign-in",
      bootstrap: bootstrapResult({ version_check: versionCheck({ mandatory: true }), user: null }),
      shows: () => heading("Atualização obrigatória"),
      readsSettings: false,
    },
    {
      name: "nobody signed in",
      bootstrap: bootstrapResult({ user: null, terms_acceptance_required: true }),
      shows: () => screen.findByRole("button", { name: "Entrar com Spotify" }),
      readsSettings: false,
    },
    {
      name: "terms to accept",
      bootstrap: bootstrapResult({ terms_acceptance_required: true }),
      shows: () => heading("Termos atualizados"),
      readsSettings: false,
    },
    {
      name: "an optional update waits for the onboarding",
      bootstrap: bootstrapResult({ version_check: versionCheck() }),
      config: appConfig({ onboarding_completed: false }),
      shows: () => heading("Bem-vindo, Ana Souza!"),
      readsSettings: true,
    },
    {
      name: "an optional update after the onboarding",
      bootstrap: bootstrapResult({ version_check: versionCheck() }),
      shows: () => heading("Nova versão disponível"),
      readsSettings: true,
    },
    {
      name: "a version check without an update",
      bootstrap: bootstrapResult({ version_check: versionCheck({ update_available: false }) }),
      shows: sidebar,
      readsSettings: true,
    },
  ];

  it.each(cases)("$name", async ({ bootstrap, config, shows, readsSettings }) => {
    const core = startWith(bootstrap, config);
    expect(screen.getByText("Carregando…")).toBeTruthy();
    await shows();
    const expected = readsSettings ? ["bootstrap_app", "get_config"] : ["bootstrap_app"];
    // The onboarding reads the settings once more when it opens.
    expect(core.commands().slice(0, expected.length)).toEqual(expected);
    if (!readsSettings) expect(core.commands()).not.toContain("get_config");
  });

  it("shows the maintenance message unchanged", async () => {
    startWith(bootstrapResult({ service: { available: false, maintenance_message: "Volta às 14h." } }));
    expect(await screen.findByText("Volta às 14h.")).toBeTruthy();
  });

  it("retries from maintenance with a whole new check", async () => {
    let available = false;
    const core = startWith(() => bootstrapResult({ service: { available, maintenance_message: null } }));
    expect(
      await screen.findByText("O Orvale está passando por manutenção. Tente novamente em instantes."),
    ).toBeTruthy();
    available = true;
    await userEvent.click(screen.getByRole("button", { name: "Tentar novamente" }));
    await sidebar();
    expect(core.commands()).toEqual(["bootstrap_app", "bootstrap_app", "get_config"]);
  });

  it("continues with the current version without a new check", async () => {
    const core = startWith(bootstrapResult({ version_check: versionCheck({ release_notes: "Correções." }) }));
    expect(await screen.findByText("Versão 0.2.0 disponível (você está na 0.1.1).")).toBeTruthy();
    expect(screen.getByText("Correções.")).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: "Continuar usando a versão atual" }));
    await sidebar();
    expect(core.commands()).toEqual(["bootstrap_app", "get_config"]);
  });

  it("shows the error view when get_config fails although bootstrap_app succeeded", async () => {
    let fail = true;
    const core = startWith(bootstrapResult(), () => {
      if (fail) throw "Falha ao ler config.json";
      return appConfig();
    });
    const banner = await screen.findByText("Falha ao ler config.json");
    expect(banner.className).toBe("banner banner-error");
    fail = false;
    await userEvent.click(screen.getByRole("button", { name: "Tentar novamente" }));
    await sidebar();
    expect(core.commands()).toEqual(["bootstrap_app", "get_config", "bootstrap_app", "get_config"]);
  });

  it("shows the error view when bootstrap_app fails", async () => {
    startWith(() => {
      throw "Falha ao consultar o servidor: connection refused";
    });
    expect(await screen.findByText("Falha ao consultar o servidor: connection refused")).toBeTruthy();
  });
});

describe("update screen", () => {
  it("tells the mandatory versions and has no way forward", async () => {
    startWith(bootstrapResult({ version_check: versionCheck({ mandatory: true }) }));
    expect(
      await screen.findByText(
        "A versão instalada (0.1.1) não é mais suportada. Atualize para a versão 0.2.0 para continuar usando o Orvale.",
      ),
    ).toBeTruthy();
    expect(screen.queryByText("Continuar usando a versão atual")).toBeNull();
  });

  it("disables the download without an address", async () => {
    startWith(bootstrapResult({ version_check: versionCheck({ mandatory: true, download_url: null }) }));
    const button = (await screen.findByRole("button", { name: "Baixar nova versão" })) as HTMLButtonElement;
    expect(button.disabled).toBe(true);
  });

  it("opens the download address and shows an opener failure", async () => {
    const core = startWith(bootstrapResult({ version_check: versionCheck({ mandatory: true }) }));
    await userEvent.click(await screen.findByRole("button", { name: "Baixar nova versão" }));
    expect(await screen.findByText("Command plugin:opener|open_url not found")).toBeTruthy();
    expect(core.argsOf("plugin:opener|open_url")).toEqual([{ url: "https://example.org/orvale-0.2.0.dmg" }]);
    expect(screen.getByRole("heading", { name: "Atualização obrigatória" })).toBeTruthy();
  });
});

describe("links paragraph", () => {
  const cases = [
    { name: "both addresses", terms: "https://t.example/", privacy: "https://p.example/", text: "Termos de uso · Política de privacidade" },
    { name: "terms only", terms: "https://t.example/", privacy: null, text: "Termos de uso" },
    { name: "privacy only", terms: null, privacy: "https://p.example/", text: "Política de privacidade" },
    { name: "no address", terms: null, privacy: null, text: null },
  ];

  it.each(cases)("$name", async ({ terms, privacy, text }) => {
    startWith(bootstrapResult({ user: null, config: { terms_url: terms, privacy_url: privacy } }));
    await screen.findByRole("button", { name: "Entrar com Spotify" });
    const links = screen.queryAllByRole("link");
    if (text === null) {
      expect(links).toEqual([]);
      expect(document.querySelectorAll("main > p")).toHaveLength(2);
      return;
    }
    expect(links[0].parentElement!.textContent).toBe(text);
    expect(links[0].parentElement!.className).toBe("muted");
    const expected = [terms, privacy].filter(Boolean);
    expect(links.map((a) => a.getAttribute("href"))).toEqual(expected);
    for (const a of links) {
      expect(a.getAttribute("target")).toBe("_blank");
      expect(a.getAttribute("rel")).toBe("noreferrer");
    }
  });
});

describe("links that fail to open", () => {
  const cases = [
    { name: "login", bootstrap: bootstrapResult({ user: null }), link: "Termos de uso", url: "https://t.example/" },
    {
      name: "terms",
      bootstrap: bootstrapResult({ terms_acceptance_required: true }),
      link: "Política de privacidade",
      url: "https://p.example/",
    },
  ];

  it.each(cases)("show the opener's failure in the $name screen's banner", async ({ bootstrap, link, url }) => {
    let failure: string | null = "Falha ao abrir o navegador: nenhum aplicativo para https";
    const core = installFakeCore({
      bootstrap_app: () => ({
        ...bootstrap,
        config: { terms_url: "https://t.example/", privacy_url: "https://p.example/" },
      }),
      "plugin:opener|open_url": () => {
        if (failure) throw failure;
      },
    });
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    render(<AppRoot />);
    await userEvent.click(await screen.findByRole("link", { name: link }));
    const banner = await screen.findByText("Falha ao abrir o navegador: nenhum aplicativo para https");
    expect(banner.className).toBe("banner banner-error");
    expect(core.argsOf("plugin:opener|open_url")).toEqual([{ url }]);
    expect(error).not.toHaveBeenCalled();

    // The next click starts a new try: the banner goes, and stays away when it opens.
    failure = null;
    await userEvent.click(screen.getByRole("link", { name: link }));
    await vi.waitFor(() => expect(core.argsOf("plugin:opener|open_url")).toHaveLength(2));
    expect(document.querySelector(".banner-error")).toBeNull();
  });
});

describe("sign-in and terms", () => {
  it("waits for the browser sign-in and runs the check again", async () => {
    const login = deferred();
    let user: BootstrapResult["user"] = null;
    const core = installFakeCore({
      bootstrap_app: () => bootstrapResult({ user }),
      get_config: () => appConfig(),
      account_login: () => login.promise,
    });
    render(<AppRoot />);
    await userEvent.click(await screen.findByRole("button", { name: "Entrar com Spotify" }));
    const waiting = screen.getByRole("button", { name: "Aguardando login no navegador…" }) as HTMLButtonElement;
    expect(outOfUse(waiting)).toBe(true);
    expect(document.activeElement).toBe(waiting);
    user = bootstrapResult().user;
    login.resolve({});
    await sidebar();
    // The screen that came in place of the sign-in holds the keyboard.
    expect(document.activeElement!.closest("main")).toBeTruthy();
    expect(core.commands()).toEqual(["bootstrap_app", "account_login", "bootstrap_app", "get_config"]);
  });

  it("shows a failed sign-in and gives the button back", async () => {
    installFakeCore({
      bootstrap_app: () => bootstrapResult({ user: null }),
      account_login: () => {
        throw "Tempo esgotado esperando o login no navegador.";
      },
    });
    render(<AppRoot />);
    await userEvent.click(await screen.findByRole("button", { name: "Entrar com Spotify" }));
    expect(await screen.findByText("Tempo esgotado esperando o login no navegador.")).toBeTruthy();
    expect((screen.getByRole("button", { name: "Entrar com Spotify" }) as HTMLButtonElement).disabled).toBe(false);
  });

  it("shows a failed terms acceptance and stays", async () => {
    installFakeCore({
      bootstrap_app: () => bootstrapResult({ terms_acceptance_required: true }),
      accept_terms: () => {
        throw "Não foi possível registrar o aceite dos termos.";
      },
    });
    render(<AppRoot />);
    await userEvent.click(await screen.findByRole("button", { name: "Li e aceito" }));
    expect(await screen.findByText("Não foi possível registrar o aceite dos termos.")).toBeTruthy();
    expect(screen.getByRole("heading", { name: "Termos atualizados" })).toBeTruthy();
  });
});

describe("main layout", () => {
  it("lists the ten routes and shows only the current route's screen", async () => {
    startWith(bootstrapResult());
    const nav = await sidebar();
    const lists = within(nav).getAllByRole("list");
    expect(lists.map((l) => l.className)).toEqual(["app-sidebar-nav", "app-sidebar-nav app-sidebar-nav-footer"]);
    const labels = (list: HTMLElement) => within(list).getAllByRole("button").map((b) => b.textContent);
    expect(labels(lists[0])).toEqual([
      "Início",
      "Biblioteca",
      "Crates",
      "Downloads",
      "Pesquisa",
      "Sincronização",
      "Duplicados",
      "Integrações",
    ]);
    expect(labels(lists[1])).toEqual(["Perfil", "Configurações"]);
    for (const button of within(nav).getAllByRole("button")) expect(button.querySelector("svg")).not.toBeNull();

    const content = document.querySelector(".app-content")!;
    expect(within(content as HTMLElement).getByText("Sincronizar músicas")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Início" }).className).toBe("app-sidebar-link active");

    await userEvent.click(screen.getByRole("button", { name: "Biblioteca" }));
    // The choice takes the keyboard into the new screen.
    expect(document.activeElement).toBe(within(content as HTMLElement).getByRole("heading", { name: "Biblioteca" }));
    await userEvent.click(screen.getByRole("button", { name: "Início" }));
    expect(document.activeElement).toBe(content);
    await userEvent.click(screen.getByRole("button", { name: "Biblioteca" }));
    expect(screen.getByRole("button", { name: "Início" }).className).toBe("app-sidebar-link");

    await userEvent.click(screen.getByRole("button", { name: "Pesquisa" }));
    expect(within(content as HTMLElement).getByRole("heading", { name: "Pesquisa" })).toBeTruthy();

    await userEvent.click(screen.getByRole("button", { name: "Crates" }));
    expect(within(content as HTMLElement).getByRole("heading", { name: "Crates" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Crates" }).className).toBe("app-sidebar-link active");
  });

  it("opens each route at the top of the content area", async () => {
    startWith(bootstrapResult());
    const nav = await sidebar();
    const content = document.querySelector<HTMLElement>(".app-content")!;
    for (const [from, to] of [
      ["Configurações", "Perfil"],
      ["Perfil", "Início"],
    ]) {
      await userEvent.click(within(nav).getByRole("button", { name: from }));
      content.scrollTop = 640;
      await userEvent.click(within(nav).getByRole("button", { name: to }));
      expect(content.scrollTop).toBe(0);
    }
  });

  it("opens the downloads screen, whose settings button leads to the settings", async () => {
    installFakeCore({ bootstrap_app: () => bootstrapResult(), get_config: () => appConfig() });
    render(<AppRoot />);
    await userEvent.click(within(await sidebar()).getByRole("button", { name: "Downloads" }));
    await heading("Baixar músicas");
    await userEvent.click(await screen.findByRole("button", { name: "Ir para Configurações" }));
    await heading("Configurações");
    expect(screen.getByRole("button", { name: "Configurações" }).className).toBe("app-sidebar-link active");
  });

  it("opens the crate editor, whose folder notice leads to the sync screen", async () => {
    installFakeCore({ bootstrap_app: () => bootstrapResult(), get_config: () => appConfig() });
    render(<AppRoot />);
    await userEvent.click(within(await sidebar()).getByRole("button", { name: "Crates" }));
    await userEvent.click(await screen.findByRole("button", { name: "Ir para Sincronização" }));
    await heading("Sincronizar músicas");
    expect(screen.getByRole("button", { name: "Sincronização" }).className).toBe("app-sidebar-link active");
  });

  it("hands each screen its inputs: settings route, user, and the check after a save or a sign-out", async () => {
    let user = bootstrapResult().user;
    const core = installFakeCore({
      bootstrap_app: () => bootstrapResult({ user }),
      get_config: () => appConfig(),
      update_profile: () => {
        // The service's own form of the name shows that the screen came back from a new check.
        user = { ...user!, artist_name: "DJ ANA" };
        return user;
      },
      account_logout: () => {
        user = null;
      },
    });
    render(<AppRoot />);
    await userEvent.click(within(await sidebar()).getByRole("button", { name: "Sincronização" }));
    await userEvent.click(await screen.findByRole("button", { name: "Ir para Configurações" }));
    expect(screen.getByRole("button", { name: "Configurações" }).className).toBe("app-sidebar-link active");
    await heading("Configurações");

    await userEvent.click(screen.getByRole("button", { name: "Perfil" }));
    await userEvent.type(screen.getByLabelText("Nome artístico"), "DJ Ana");
    await userEvent.click(screen.getByRole("button", { name: "Salvar perfil" }));
    await vi.waitFor(() =>
      expect((screen.getByLabelText("Nome artístico") as HTMLInputElement).value).toBe("DJ ANA"),
    );
    expect(screen.getByRole("button", { name: "Perfil" }).className).toBe("app-sidebar-link active");

    await userEvent.click(screen.getByRole("button", { name: "Configurações" }));
    await userEvent.click(await screen.findByRole("button", { name: "Sair da conta" }));
    await screen.findByRole("button", { name: "Entrar com Spotify" });
    expect(core.commands().filter((c) => c === "bootstrap_app")).toHaveLength(3);
  });

  it("keeps a profile save's confirmation across the check it starts, until the user moves on", async () => {
    const saved = "Perfil salvo com sucesso.";
    const check = deferred<BootstrapResult>();
    let checks = 0;
    installFakeCore({
      bootstrap_app: () => (++checks === 2 ? check.promise : bootstrapResult()),
      get_config: () => appConfig(),
      update_profile: () => bootstrapResult().user,
    });
    render(<AppRoot />);
    await userEvent.click(within(await sidebar()).getByRole("button", { name: "Perfil" }));
    await userEvent.click(screen.getByRole("button", { name: "Salvar perfil" }));
    await screen.findByText("Carregando…");
    check.resolve(bootstrapResult());
    expect((await screen.findByText(saved)).className).toBe("banner banner-success");
    expect(screen.getByRole("button", { name: "Perfil" }).className).toBe("app-sidebar-link active");
    // The screen drawn anew gives the keyboard back to the button it left.
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Salvar perfil" }));

    await userEvent.click(screen.getByRole("button", { name: "Início" }));
    await userEvent.click(screen.getByRole("button", { name: "Perfil" }));
    await heading("Perfil");
    expect(screen.queryByText(saved)).toBeNull();
  });
});
