import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { deferred, installFakeCore } from "../../test/fakeCore";
import { appConfig } from "../../test/fixtures";
import { SettingsScreen } from "./SettingsScreen";
import { outOfUse } from "../../test/buttons";

const STORED = appConfig({
  music_library_path: "/home/ana/Música",
  soulseek_username: "ana_dj",
  slskd_port: 5031,
  soulseek_share_enabled: true,
});

const chooseButtons = () => screen.getAllByRole("button", { name: "Escolher…" });

describe("settings screen", () => {
  it("saves the whole record with every earlier choice on each folder pick", async () => {
    const picks: Record<string, string | null> = {
      pick_serato_folder: "/home/ana/Música/_Serato_",
      pick_download_folder: "/home/ana/Downloads",
      pick_music_folder: null,
    };
    const core = installFakeCore({
      get_config: () => STORED,
      save_config: () => null,
      pick_serato_folder: () => picks.pick_serato_folder,
      pick_download_folder: () => picks.pick_download_folder,
      pick_music_folder: () => picks.pick_music_folder,
    });
    render(<SettingsScreen onLoggedOut={() => {}} />);
    expect(screen.getByText("Carregando…")).toBeTruthy();
    await screen.findByText("/home/ana/Música");
    const [music, serato, download] = chooseButtons();

    await userEvent.click(serato);
    await screen.findByText("/home/ana/Música/_Serato_");
    await userEvent.click(download);
    await screen.findByText("/home/ana/Downloads");
    await userEvent.click(music);
    await vi.waitFor(() => expect(core.commands()).toContain("pick_music_folder"));

    const withSerato = { ...STORED, serato_library_path: "/home/ana/Música/_Serato_" };
    expect(core.argsOf("save_config")).toEqual([
      { config: withSerato },
      { config: { ...withSerato, download_destination_path: "/home/ana/Downloads" } },
    ]);
    expect(screen.getByText("/home/ana/Música")).toBeTruthy();
  });

  it("keeps both choices when two pickers are open at once", async () => {
    const music = deferred<string>();
    const serato = deferred<string>();
    const core = installFakeCore({
      get_config: () => STORED,
      save_config: () => null,
      pick_music_folder: () => music.promise,
      pick_serato_folder: () => serato.promise,
    });
    render(<SettingsScreen onLoggedOut={() => {}} />);
    await screen.findByText("/home/ana/Música");
    await userEvent.click(chooseButtons()[0]);
    await userEvent.click(chooseButtons()[1]);
    serato.resolve("/mnt/_Serato_");
    await screen.findByText("/mnt/_Serato_");
    music.resolve("/mnt/musica");
    await screen.findByText("/mnt/musica");
    await vi.waitFor(() => expect(core.argsOf("save_config")).toHaveLength(2));
    expect(core.argsOf("save_config")[1]).toEqual({
      config: { ...STORED, music_library_path: "/mnt/musica", serato_library_path: "/mnt/_Serato_" },
    });
  });

  it("shows a failed save's text", async () => {
    installFakeCore({
      get_config: () => STORED,
      pick_music_folder: () => "/mnt/musica",
      save_config: () => {
        throw "Permission denied (os error 13)";
      },
    });
    render(<SettingsScreen onLoggedOut={() => {}} />);
    await screen.findByText("/home/ana/Música");
    await userEvent.click(chooseButtons()[0]);
    expect(await screen.findByText("Permission denied (os error 13)")).toBeTruthy();
  });

  it("signs out and runs the check whatever the outcome", async () => {
    const logout = deferred();
    const onLoggedOut = vi.fn();
    installFakeCore({ get_config: () => STORED, account_logout: () => logout.promise });
    render(<SettingsScreen onLoggedOut={onLoggedOut} />);
    await userEvent.click(await screen.findByRole("button", { name: "Sair da conta" }));
    expect(outOfUse(screen.getByRole("button", { name: "Saindo…" }))).toBe(true);
    logout.reject("Falha ao acessar o armazenamento seguro: locked");
    await vi.waitFor(() => expect(onLoggedOut).toHaveBeenCalledOnce());
    expect(screen.queryByText(/armazenamento seguro/)).toBeNull();
  });
});
