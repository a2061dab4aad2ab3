import { fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type { AppConfig } from "../../core/types";
import { deferred, installFakeCore } from "../../test/fakeCore";
import { appConfig } from "../../test/fixtures";
import { parsePort } from "./connectRequest";
import { IntegrationsScreen } from "./IntegrationsScreen";
import { outOfUse } from "../../test/buttons";

const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;
const input = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const portInput = () => screen.getByPlaceholderText("5030") as HTMLInputElement;
const soulseekSection = () => screen.getByRole("heading", { name: "Soulseek (slskd)" }).parentElement!;
const buttonRow = () => button("Testar conexão").parentElement!;

const STORED = appConfig({
  soulseek_username: "ana_dj",
  slskd_host: "10.0.0.5",
  slskd_port: 5031,
  soulseek_share_enabled: true,
  soulseek_share_path: "/home/ana/Compartilhar",
});

function open(handlers: Record<string, (args: Record<string, unknown>) => unknown> = {}, passwordSet = true) {
  const core = installFakeCore({
    get_config: () => STORED,
    get_credentials_status: () => ({ orvale_logged_in: true, soulseek_password_set: passwordSet }),
    ...handlers,
  });
  render(<IntegrationsScreen />);
  return core;
}

describe("port check", () => {
  it.each([
    ["0", null],
    ["65536", null],
    ["", null],
    ["abc", null],
    ["1", 1],
    ["65535", 65535],
    ["5030.7", 5030],
  ])("%j gives %j", (text, port) => {
    expect(parsePort(text)).toBe(port);
  });

  it("refuses an invalid port on the screen and sends nothing", async () => {
    const core = open();
    await screen.findByText("Configurações avançadas");
    fireEvent.change(portInput(), { target: { value: "65536" } });
    await userEvent.click(button("Conectar"));
    const banner = screen.getByText("Porta do Soulseek inválida.");
    expect(banner.className).toBe("banner banner-error");
    expect(banner.previousElementSibling).toBe(buttonRow());
    expect(core.posted.map((m) => m.cmd)).toEqual(["get_config", "get_credentials_status"]);
  });
});

describe("integrations screen", () => {
  it("connects with the form's values, following the progress, then shows the stored password", async () => {
    const connect = deferred();
    let passwordSet = false;
    const core = open(
      {
        connect_soulseek: () => connect.promise,
        get_credentials_status: () => ({ orvale_logged_in: true, soulseek_password_set: passwordSet }),
      },
      false,
    );
    await screen.findByText("Configurações avançadas");
    expect(input("Usuário do Soulseek").value).toBe("ana_dj");
    expect(input("Host / Porta da API do slskd").value).toBe("10.0.0.5");
    expect(portInput().value).toBe("5031");
    expect(screen.getByText("/home/ana/Compartilhar")).toBeTruthy();

    await userEvent.type(await screen.findByLabelText("Senha do Soulseek"), " segredo ");
    await userEvent.clear(input("Host / Porta da API do slskd"));
    await userEvent.type(input("Host / Porta da API do slskd"), "  ");
    await userEvent.click(button("Conectar"));
    expect(outOfUse(button("Conectando…"))).toBe(true);
    expect(outOfUse(button("Testar conexão"))).toBe(true);
    expect(input("Usuário do Soulseek").disabled).toBe(true);
    await vi.waitFor(() => expect(core.commands()).toContain("connect_soulseek"));
    expect(core.argsOf("connect_soulseek")).toEqual([
      {
        request: {
          soulseek_username: "ana_dj",
          soulseek_password: "segredo",
          share_enabled: true,
          share_path: "/home/ana/Compartilhar",
          host: "127.0.0.1",
          port: 5031,
        },
      },
    ]);
    core.emit("soulseek-connect-progress", { phase: "starting_service", message: "Iniciando slskd…" });
    expect((await screen.findByText("… Iniciando serviço — Iniciando slskd…")).tagName).toBe("LI");

    passwordSet = true;
    connect.resolve(null);
    await screen.findByText("Configurada ✓");
    expect(screen.getByText("✓ Iniciando serviço — Iniciando slskd")).toBeTruthy();
    expect(core.listenerCount("soulseek-connect-progress")).toBe(0);

    // Without "Alterar…" the stored password stays in use; sharing off sends no path.
    await userEvent.click(screen.getByRole("checkbox", { name: "Compartilhar minhas músicas na rede Soulseek" }));
    expect(screen.queryByText("/home/ana/Compartilhar")).toBeNull();
    await userEvent.click(button("Conectar"));
    await vi.waitFor(() => expect(core.argsOf("connect_soulseek")).toHaveLength(2));
    expect(core.argsOf("connect_soulseek")[1]).toMatchObject({
      request: { soulseek_password: null, share_enabled: false, share_path: null },
    });
    expect(screen.queryByText("✓ Iniciando serviço — Iniciando slskd")).toBeNull();
  });

  it("shows the core's text for a connect it cannot run inside the Soulseek section", async () => {
    open();
    await userEvent.click(await screen.findByRole("button", { name: "Conectar" }));
    const banner = await screen.findByText("Command connect_soulseek not found");
    expect(soulseekSection().contains(banner)).toBe(true);
    expect(outOfUse(button("Conectar"))).toBe(false);
  });

  it("tests and disconnects, hiding the test banner and asking for the password again", async () => {
    let passwordSet = true;
    const core = open({
      test_soulseek_connection: () => null,
      disconnect_soulseek: () => {
        passwordSet = false;
      },
      get_credentials_status: () => ({ orvale_logged_in: true, soulseek_password_set: passwordSet }),
    });
    await userEvent.click(await screen.findByRole("button", { name: "Alterar…" }));
    expect(input("Senha do Soulseek").value).toBe("");
    await userEvent.click(button("Testar conexão"));
    expect(await screen.findByText("Conexão com o Soulseek está ativa.")).toBeTruthy();
    await userEvent.click(button("Desconectar"));
    await vi.waitFor(() => expect(core.argsOf("get_credentials_status")).toHaveLength(2));
    expect(screen.queryByText("Conexão com o Soulseek está ativa.")).toBeNull();
    expect(input("Senha do Soulseek")).toBeTruthy();
    expect((await screen.findByText("Desconectado.")).previousElementSibling).toBe(buttonRow());
    await userEvent.click(button("Testar conexão"));
    await screen.findByText("Conexão com o Soulseek está ativa.");
    expect(screen.queryByText("Desconectado.")).toBeNull();
  });

  it("connects on Enter in the password field, and not while the user name is blank", async () => {
    const core = open({ connect_soulseek: () => null }, false);
    await userEvent.type(await screen.findByLabelText("Senha do Soulseek"), "segredo{Enter}");
    await vi.waitFor(() => expect(core.argsOf("connect_soulseek")).toHaveLength(1));
    expect(core.argsOf("connect_soulseek")[0]).toMatchObject({ request: { soulseek_username: "ana_dj", soulseek_password: "segredo" } });

    await userEvent.clear(input("Usuário do Soulseek"));
    await userEvent.type(input("Senha do Soulseek"), "outra{Enter}");
    expect(core.argsOf("connect_soulseek")).toHaveLength(1);
  });

  it("shows each failure beside the action that met it", async () => {
    open({ pick_download_folder: () => Promise.reject("Falha ao abrir o seletor de pastas.") });
    await userEvent.click(await screen.findByRole("button", { name: "Testar conexão" }));
    const banner = await screen.findByText("Command test_soulseek_connection not found");
    expect(banner.previousElementSibling).toBe(buttonRow());
    expect(screen.queryByText("Conexão com o Soulseek está ativa.")).toBeNull();

    await userEvent.click(button("Desconectar"));
    expect((await screen.findByText("Command disconnect_soulseek not found")).previousElementSibling).toBe(buttonRow());

    // A folder's failure sits under its field, and the next action clears the last message.
    await userEvent.click(screen.getAllByRole("button", { name: "Escolher…" })[0]);
    const folderBanner = await screen.findByText("Falha ao abrir o seletor de pastas.");
    expect(within(folderBanner.previousElementSibling as HTMLElement).getByText("Pasta de downloads")).toBeTruthy();
    expect(screen.queryByText("Command disconnect_soulseek not found")).toBeNull();
    expect(soulseekSection().contains(folderBanner)).toBe(true);
  });

  it("stores a chosen download folder into the settings as they are now", async () => {
    let current: AppConfig = STORED;
    const core = open({
      get_config: () => current,
      pick_download_folder: () => "/home/ana/Downloads",
      save_config: () => null,
    });
    await screen.findByText("Configurações avançadas");
    // A connect since the screen opened stored other Soulseek settings.
    current = { ...STORED, soulseek_username: "outra", slskd_port: 6000 };
    await userEvent.click(screen.getAllByRole("button", { name: "Escolher…" })[0]);
    await screen.findByText("/home/ana/Downloads");
    await vi.waitFor(() => expect(core.argsOf("save_config")).toHaveLength(1));
    expect(core.argsOf("save_config")[0]).toEqual({
      config: { ...current, download_destination_path: "/home/ana/Downloads" },
    });
  });
});
