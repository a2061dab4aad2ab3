import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type { CrateChange, SyncPlan, SyncSummary } from "../../core/types";
import { deferred, installFakeCore } from "../../test/fakeCore";
import { appConfig } from "../../test/fixtures";
import { giveRowsHeight, scrollBack, scrollTo } from "../../test/layout";
import { SyncScreen } from "./SyncScreen";
import { outOfUse } from "../../test/buttons";

const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;
const FOLDERS = appConfig({
  music_library_path: "/home/ana/Música",
  serato_library_path: "/home/ana/Música/_Serato_",
});

function change(kind: CrateChange["kind"], file_name: string, over: Partial<CrateChange> = {}): CrateChange {
  return {
    kind,
    file_name,
    source_path: file_name.replace(/\.crate$/, "").split("%%"),
    tracks_after: [],
    added_tracks: [],
    removed_tracks: [],
    order_changed: false,
    extra_tracks: [],
    ...over,
  };
}

function plan(changes: CrateChange[], root = 0): SyncPlan {
  return { changes, total_tracks_scanned: 120, total_directories_scanned: 8, root_level_track_count: root };
}

const SUMMARY: SyncSummary = {
  created: 2,
  updated: 1,
  removed: 0,
  adopted: 1,
  unchanged: 4,
  backup_session_id: "20240501-101500",
  backup_dir: "/home/ana/Música/_Serato_/Orvale/backups/20240501-101500",
  crate_order_updated: true,
  crate_order_warning: null,
};

const CHANGES_FOR_RUN = [change("updated", "Techno.crate", { added_tracks: ["/m/Techno/a.mp3"] })];

function open(handlers: Record<string, (args: Record<string, unknown>) => unknown>, onOpenSettings = () => {}) {
  const core = installFakeCore({ get_config: () => FOLDERS, ...handlers });
  const view = render(<SyncScreen onOpenSettings={onOpenSettings} />);
  return { core, view };
}

describe("sync screen folders", () => {
  it("sends the user to the settings while a folder is missing", async () => {
    const onOpenSettings = vi.fn();
    open({ get_config: () => appConfig({ music_library_path: "/home/ana/Música" }) }, onOpenSettings);
    await userEvent.click(await screen.findByRole("button", { name: "Ir para Configurações" }));
    expect(onOpenSettings).toHaveBeenCalledOnce();
    expect(screen.getByText("Configure a pasta de músicas e a pasta do Serato antes de sincronizar.")).toBeTruthy();
    expect(screen.getAllByText("Nenhuma pasta selecionada")).toHaveLength(1);
    expect(outOfUse(button("Preview"))).toBe(true);
    expect(outOfUse(button("Sincronizar com o Serato"))).toBe(true);
  });

  it("shows neither banner nor message when the settings cannot be read", async () => {
    const { core } = open({
      get_config: () => {
        throw "Permission denied (os error 13)";
      },
    });
    await vi.waitFor(() => expect(core.commands()).toEqual(["get_config"]));
    await Promise.resolve();
    expect(screen.getAllByText("Nenhuma pasta selecionada")).toHaveLength(2);
    expect(document.querySelector(".banner")).toBeNull();
    expect(outOfUse(button("Preview"))).toBe(true);
  });

  it("saves the whole record on every change of the sort flag and previews with it", async () => {
    const { core } = open({ save_config: () => null, preview_sync: () => plan([]) });
    await screen.findByText("/home/ana/Música");
    const sort = screen.getByRole("checkbox", { name: "Organizar playlists em ordem alfabética" });
    await userEvent.click(sort);
    await userEvent.click(sort);
    await userEvent.click(sort);
    expect(core.argsOf("save_config")).toEqual([
      { config: { ...FOLDERS, sort_alphabetically: false } },
      { config: { ...FOLDERS, sort_alphabetically: true } },
      { config: { ...FOLDERS, sort_alphabetically: false } },
    ]);
    await userEvent.click(button("Preview"));
    await screen.findByText("Nenhuma alteração encontrada.");
    expect(core.argsOf("preview_sync")).toEqual([
      {
        request: {
          music_library_path: "/home/ana/Música",
          serato_library_path: "/home/ana/Música/_Serato_",
          sort_alphabetically: false,
        },
      },
    ]);
    expect(screen.getByText("120 faixas em 8 pastas.")).toBeTruthy();
  });
});

describe("sync preview", () => {
  const CHANGES = [
    change("updated", "Techno.crate", {
      added_tracks: ["/m/Techno/a.mp3", "/m/Techno/b.mp3"],
      removed_tracks: ["/m/x.mp3"],
    }),
    change("unchanged", "Disco.crate"),
    change("new", "House%%Deep.crate"),
    change("removed", "Old.crate", { source_path: [] }),
    change("adopted_existing", "Funk.crate", { added_tracks: ["/m/Funk/c.mp3"] }),
    change("new", "Axé.crate"),
    change("updated", "Pop.crate", { order_changed: true }),
  ];

  it("groups the changes by kind in table order, rows in plan order", async () => {
    open({ preview_sync: () => plan(CHANGES, 3) });
    await userEvent.click(await screen.findByRole("button", { name: "Preview" }));
    await screen.findByText("Playlists novas");
    const groups = [...document.querySelectorAll<HTMLElement>(".changes-list > .change-group")];
    expect(groups.map((g) => g.querySelector("h4")!.textContent)).toEqual([
      "Playlists novas (2)",
      "Playlists alteradas (2)",
      "Playlists existentes a adotar (1)",
      "Playlists removidas (1)",
      "Sem alterações (1)",
    ]);
    const labels = groups.map((g) => [...g.querySelectorAll(".crate-name")].map((n) => n.textContent));
    expect(labels).toEqual([["House › Deep", "Axé"], ["Techno", "Pop"], ["Funk"], ["Old.crate"], ["Disco"]]);
    expect(
      screen.getByText(
        "120 faixas em 8 pastas. 3 faixa(s) na raiz da biblioteca não pertencem a nenhuma pasta e não serão sincronizadas.",
      ),
    ).toBeTruthy();
  });

  it("shows badges and expands only rows that change tracks or their order", async () => {
    open({ preview_sync: () => plan(CHANGES) });
    await userEvent.click(await screen.findByRole("button", { name: "Preview" }));
    const header = async (label: string) =>
      (await screen.findByText(label)).closest("button") as HTMLButtonElement;
    const meta = (b: HTMLButtonElement) =>
      [...b.querySelectorAll(".crate-meta > span")].map((s) => `${s.className}:${s.textContent}`);

    const techno = await header("Techno");
    expect(meta(techno)).toEqual(["badge badge-add:+2", "badge badge-remove:-1", "chevron:▸"]);
    await userEvent.click(techno);
    const detail = techno.parentElement!.querySelector(".crate-detail") as HTMLElement;
    expect(within(detail).getByText("Músicas adicionadas")).toBeTruthy();
    expect(within(detail).getByText("Músicas removidas")).toBeTruthy();
    expect(within(detail).getAllByRole("listitem").map((li) => li.textContent)).toEqual([
      "/m/Techno/a.mp3",
      "/m/Techno/b.mp3",
      "/m/x.mp3",
    ]);
    expect(meta(techno).at(-1)).toBe("chevron:▾");
    await userEvent.click(techno);
    expect(techno.parentElement!.querySelector(".crate-detail")).toBeNull();

    const pop = await header("Pop");
    expect(meta(pop)).toEqual(["badge badge-order:ordem", "chevron:▸"]);
    await userEvent.click(pop);
    expect(pop.parentElement!.querySelector(".crate-detail")!.textContent).toBe(
      "A ordem das músicas nesta playlist vai mudar.",
    );

    for (const label of ["Old.crate", "Disco", "Axé"]) {
      const still = await header(label);
      expect(still.disabled).toBe(true);
      expect(meta(still)).toEqual([]);
    }
  });

  it("keeps the previous plan when a preview fails", async () => {
    let fail = false;
    open({
      preview_sync: () => {
        if (fail) throw "Unable to detect your media library. It doesn't exist.";
        return plan(CHANGES);
      },
    });
    await userEvent.click(await screen.findByRole("button", { name: "Preview" }));
    await screen.findByText("Techno");
    fail = true;
    await userEvent.click(button("Preview"));
    expect(await screen.findByText("Unable to detect your media library. It doesn't exist.")).toBeTruthy();
    expect(screen.getByText("Techno")).toBeTruthy();
  });
});

describe("a large preview", () => {
  it("draws only the rows in sight, reaches the last one by scrolling and keeps an opened or focused row", async () => {
    giveRowsHeight(40);
    const crates = Array.from({ length: 3000 }, (_, i) =>
      change("new", `Pasta ${i}.crate`, { added_tracks: [`/m/Pasta ${i}/a.mp3`] }),
    );
    open({ preview_sync: () => plan(crates) });
    await userEvent.click(await screen.findByRole("button", { name: "Preview" }));
    await screen.findByText("Pasta 0");
    const drawn = () => document.querySelectorAll(".crate-row").length;
    expect(drawn()).toBeGreaterThan(10);
    expect(drawn()).toBeLessThan(100);
    expect(screen.getByRole("heading", { level: 4 }).textContent).toBe("Playlists novas (3000)");

    await userEvent.click(screen.getByText("Pasta 0"));
    expect(screen.getByText("/m/Pasta 0/a.mp3")).toBeTruthy();
    try {
      scrollTo(3000 * 45);
      expect(await screen.findByText("Pasta 2999")).toBeTruthy();
      expect(screen.queryByText("Pasta 1")).toBeNull();
      // The focused row stays drawn, so the keyboard does not lose its place.
      expect(document.activeElement!.textContent).toContain("Pasta 0");
      expect(drawn()).toBeLessThan(100);
      scrollTo(0);
      expect(await screen.findByText("/m/Pasta 0/a.mp3")).toBeTruthy();
    } finally {
      scrollBack();
    }
  });
});

describe("sync run", () => {
  it("follows sync-progress from before the run until it settles, then shows the summary", async () => {
    const run = deferred<SyncSummary>();
    const { core } = open({ preview_sync: () => plan(CHANGES_FOR_RUN), run_sync: () => run.promise });
    await userEvent.click(await screen.findByRole("button", { name: "Preview" }));
    await screen.findByText("Techno");
    await userEvent.click(button("Sincronizar com o Serato"));

    expect(screen.queryByText("Techno")).toBeNull();
    expect(outOfUse(button("Sincronizando…"))).toBe(true);
    expect(outOfUse(button("Preview"))).toBe(true);
    await vi.waitFor(() => expect(core.commands()).toContain("run_sync"));
    // The busy button keeps the keyboard's place and ignores a second press.
    expect(document.activeElement).toBe(button("Sincronizando…"));
    expect(button("Sincronizando…").getAttribute("aria-disabled")).toBe("true");
    expect(button("Preview").disabled).toBe(true);
    await userEvent.keyboard("{Enter}");
    expect(core.argsOf("run_sync")).toHaveLength(1);
    const order = core.posted.map((m) => m.cmd);
    expect(order.indexOf("plugin:event|listen")).toBeLessThan(order.indexOf("run_sync"));
    expect(document.querySelector(".progress-section")).toBeNull();

    const bar = () => document.querySelector(".progress-section progress")!;
    core.emit("sync-progress", { current: 0, total: 0, message: 'Criando playlist "A.crate"', file_name: "A.crate" });
    await screen.findByText('Criando playlist "A.crate"');
    expect([bar().getAttribute("value"), bar().getAttribute("max")]).toEqual(["0", "1"]);
    core.emit("sync-progress", {
      current: 1,
      total: 2,
      message: 'Atualizando playlist "Techno.crate"',
      file_name: "Techno.crate",
    });
    await screen.findByText('Atualizando playlist "Techno.crate"');
    expect([bar().getAttribute("value"), bar().getAttribute("max")]).toEqual(["1", "2"]);

    const warning =
      "neworder.pref não encontrado; a ordem das playlists na barra lateral do Serato não pôde ser ajustada.";
    run.resolve({ ...SUMMARY, crate_order_warning: warning });
    const banner = await screen.findByText(/^Sincronização concluída/);
    expect(banner.textContent).toBe(
      "Sincronização concluída: 2 criadas, 1 atualizadas, 0 removidas, 1 adotadas, 4 sem alterações. Backup salvo em /home/ana/Música/_Serato_/Orvale/backups/20240501-101500.",
    );
    expect(banner.querySelector("code")!.textContent).toBe(SUMMARY.backup_dir);
    const banners = [...document.querySelectorAll(".results-section .banner")].map((b) => b.className);
    expect(banners).toEqual(["banner banner-success", "banner banner-success", "banner banner-error"]);
    expect(screen.getByText(warning).className).toBe("banner banner-error");
    expect(screen.getByText("A ordem das playlists na barra lateral do Serato também foi atualizada.")).toBeTruthy();
    expect(document.querySelector(".progress-section")).toBeNull();
    expect(core.listenerCount("sync-progress")).toBe(0);
    expect(outOfUse(button("Sincronizar com o Serato"))).toBe(false);
    expect(document.activeElement).toBe(button("Sincronizar com o Serato"));
  });

  it("shows only the sentence for a summary without backup, order change or warning", async () => {
    open({
      run_sync: () => ({
        ...SUMMARY,
        created: 0,
        updated: 0,
        adopted: 0,
        unchanged: 0,
        backup_dir: null,
        crate_order_updated: false,
      }),
    });
    await userEvent.click(await screen.findByRole("button", { name: "Sincronizar com o Serato" }));
    await screen.findByText(
      "Sincronização concluída: 0 criadas, 0 atualizadas, 0 removidas, 0 adotadas, 0 sem alterações.",
    );
    expect(document.querySelectorAll(".results-section .banner")).toHaveLength(1);
  });

  it("names each crate the run could not write", async () => {
    const reason = "O nome do arquivo da playlist é longo demais para o sistema de arquivos.";
    open({ run_sync: () => ({ ...SUMMARY, skipped_crates: [{ file_name: "Long.crate", reason }] }) });
    await userEvent.click(await screen.findByRole("button", { name: "Sincronizar com o Serato" }));
    const banner = (await screen.findByText(/não puderam ser gravadas/)).closest(".banner")!;
    expect(banner.className).toBe("banner banner-error");
    expect(banner.textContent).toBe(
      `1 playlist(s) não puderam ser gravadas; as demais foram sincronizadas.Long.crate: ${reason}`,
    );
  });

  it("names each folder that could not be read, in the preview and after the run", async () => {
    const unreadable_folders = [
      { path: "/media/ana/DJ/Música/House", reason: "Erro de leitura ou gravação no disco (ele foi desconectado?)" },
      { path: "/media/ana/DJ/Música/Techno", reason: "A unidade foi desconectada ou deixou de responder" },
    ];
    open({
      preview_sync: () => ({ ...plan(CHANGES_FOR_RUN), unreadable_folders }),
      run_sync: () => ({ ...SUMMARY, unreadable_folders }),
    });
    await userEvent.click(await screen.findByRole("button", { name: "Preview" }));
    const planned = (await screen.findByText(/não puderam ser lidas/)).closest(".banner")!;
    expect(planned.className).toBe("banner banner-error");
    expect(planned.textContent).toBe(
      "2 pasta(s) não puderam ser lidas; as playlists delas e as de dentro delas ficarão como estão." +
        `/media/ana/DJ/Música/House: ${unreadable_folders[0].reason}` +
        `/media/ana/DJ/Música/Techno: ${unreadable_folders[1].reason}`,
    );
    expect([...planned.querySelectorAll("code")].map((c) => c.textContent)).toEqual(
      unreadable_folders.map((f) => f.path),
    );

    await userEvent.click(button("Sincronizar com o Serato"));
    await screen.findByText(/^Sincronização concluída/);
    const synced = screen.getByText(/não puderam ser lidas/).closest(".banner")!;
    expect(synced.className).toBe("banner banner-error");
    expect(synced.textContent).toMatch(
      /^2 pasta\(s\) não puderam ser lidas; as playlists delas e as de dentro delas ficaram como estavam\.\/media/,
    );
  });

  it("shows a failed run's text with neither plan nor summary", async () => {
    open({
      preview_sync: () => plan(CHANGES_FOR_RUN),
      run_sync: () => {
        throw "Permission denied (os error 13)";
      },
    });
    await userEvent.click(await screen.findByRole("button", { name: "Preview" }));
    await screen.findByText("Techno");
    await userEvent.click(button("Sincronizar com o Serato"));
    expect(await screen.findByText("Permission denied (os error 13)")).toBeTruthy();
    expect(document.querySelector(".results-section")).toBeNull();
  });

  it("ends the subscription when the screen closes mid-run", async () => {
    const { core, view } = open({ run_sync: () => new Promise(() => {}) });
    await userEvent.click(await screen.findByRole("button", { name: "Sincronizar com o Serato" }));
    await vi.waitFor(() => expect(core.commands()).toContain("run_sync"));
    expect(core.listenerCount("sync-progress")).toBe(1);
    view.unmount();
    await vi.waitFor(() => expect(core.listenerCount("sync-progress")).toBe(0));
  });
});
