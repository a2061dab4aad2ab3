import { act, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type { SyncPlan, SyncSummary } from "../../core/types";
import { change, MUSIC } from "../../test/crateTrees";
import { deferred, installFakeCore } from "../../test/fakeCore";
import { appConfig } from "../../test/fixtures";
import { CrateTreeEditor } from "./CrateTreeEditor";
import { outOfUse } from "../../test/buttons";

const SERATO = `${MUSIC}/_Serato_`;
const FOLDERS = appConfig({ music_library_path: MUSIC, serato_library_path: SERATO, sort_alphabetically: false });
const PLAN: SyncPlan = {
  changes: [
    change(["House"], { tracks_after: ["x.mp3", `${MUSIC}/Techno/t.mp3`], extra_tracks: [`${MUSIC}/Techno/t.mp3`] }),
    change(["House", "Deep"], { tracks_after: ["y.mp3"] }),
    change(["Techno"], { tracks_after: ["t.mp3"] }),
  ],
  total_tracks_scanned: 3,
  total_directories_scanned: 3,
  root_level_track_count: 0,
};
const SUMMARY: SyncSummary = {
  created: 1,
  updated: 2,
  removed: 1,
  adopted: 0,
  unchanged: 3,
  backup_session_id: "20240501-101500",
  backup_dir: null,
  crate_order_updated: false,
  crate_order_warning: null,
};

const button = (name: string | RegExp) => screen.getByRole("button", { name }) as HTMLButtonElement;
const rows = () => [...document.querySelectorAll(".crate-tree-row")].map((row) => row.textContent);

function open(handlers: Record<string, (args: Record<string, unknown>) => unknown> = {}, onOpenSync = () => {}) {
  const core = installFakeCore({ get_config: () => FOLDERS, preview_sync: () => PLAN, ...handlers });
  render(<CrateTreeEditor onOpenSync={onOpenSync} />);
  return core;
}

// Typing replaces what the field selected: a crate's name, a track's title.
async function rename(name: string, to: string, nth = 0) {
  await userEvent.dblClick(screen.getAllByText(name, { selector: ".crate-tree-name" })[nth]);
  const input = document.querySelector(".crate-tree-rename-input") as HTMLInputElement;
  expect(document.activeElement).toBe(input);
  const selected = input.value.slice(input.selectionStart!, input.selectionEnd!);
  expect([input.value, selected]).toEqual([name, name.replace(/\.mp3$/, "")]);
  await userEvent.keyboard(`${to}{Enter}`);
}

describe("crate editor folders", () => {
  it("sends the user to the sync screen while a folder is missing", async () => {
    const onOpenSync = vi.fn();
    const core = open({ get_config: () => appConfig({ serato_library_path: SERATO }) }, onOpenSync);
    await userEvent.click(await screen.findByRole("button", { name: "Ir para Sincronização" }));
    expect(onOpenSync).toHaveBeenCalledOnce();
    expect(screen.getByText("Configure a pasta de músicas e a pasta do Serato antes de visualizar as crates.")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Aplicar" })).toBeNull();
    expect(core.commands()).toEqual(["get_config"]);
  });

  it("shows only its heading when the settings cannot be read", async () => {
    const core = open({
      get_config: () => {
        throw "Permission denied (os error 13)";
      },
    });
    await vi.waitFor(() => expect(core.commands()).toEqual(["get_config"]));
    await act(() => Promise.resolve());
    expect(document.querySelector("main")!.textContent).toBe("Crates");
  });
});

describe("crate editor tree", () => {
  it("loads the plan as an open tree with its counts and reference marks", async () => {
    const plan = deferred<SyncPlan>();
    const core = open({ preview_sync: () => plan.promise });
    expect(await screen.findByText("Carregando…")).toBeTruthy();
    expect(outOfUse(button("Atualizar"))).toBe(true);
    expect(screen.getByText(/^Renomeie \(clique duas vezes\)/).textContent).toContain(
      'Nada é alterado até você clicar em "Aplicar" — "Cancelar" descarta tudo e volta como estava.',
    );
    await act(async () => plan.resolve(PLAN));
    expect(screen.getByText("3 faixas em 3 pastas.")).toBeTruthy();
    expect(rows()).toEqual(["▾House", "x.mp3", "t.mp3 (referência)", "▾Deep", "y.mp3", "▾Techno", "t.mp3"]);
    expect(screen.getAllByRole("img", { name: "Referência" })).toHaveLength(1);
    expect(outOfUse(button("Atualizar"))).toBe(false);
    expect(outOfUse(button("Aplicar"))).toBe(true);
    expect(core.argsOf("preview_sync")).toEqual([
      { request: { music_library_path: MUSIC, serato_library_path: SERATO, sort_alphabetically: false } },
    ]);

    await userEvent.click(screen.getAllByText("▾", { selector: ".chevron" })[0]);
    expect(rows()).toEqual(["▸House", "▾Techno", "t.mp3"]);
    expect(document.querySelector(".crate-tree-row.selected")).toBeNull();
  });

  it("names the folders that could not be read, whose crates show as they were", async () => {
    const unreadable_folders = [{ path: `${MUSIC}/House`, reason: "a unidade não pôde ser lida (EIO)" }];
    open({ preview_sync: () => ({ ...PLAN, unreadable_folders }) });
    const banner = (await screen.findByText(/^1 pasta\(s\) não puderam ser lidas/)).closest(".banner-error")!;
    expect(banner.textContent).toBe(
      `1 pasta(s) não puderam ser lidas; as playlists delas aparecem como estavam.${MUSIC}/House: a unidade não pôde ser lida (EIO)`,
    );
    expect(rows()[0]).toBe("▾House");
  });

  it("draws only the rows in view of a large tree", async () => {
    const changes = Array.from({ length: 400 }, (_, i) => change([`Crate ${i}`], { tracks_after: ["a.mp3", "b.mp3"] }));
    open({ preview_sync: () => ({ ...PLAN, changes }) });
    await screen.findByText("Crate 0");
    expect(document.querySelectorAll(".crate-tree-row").length).toBeLessThan(30);
  });

  it("selects rows with a click, Ctrl-click and Shift-click", async () => {
    open();
    const user = userEvent.setup();
    const row = (name: string) => screen.getAllByText(name, { selector: ".crate-tree-name" })[0];
    await screen.findByText("Deep");
    await user.click(row("House"));
    await user.keyboard("{Control>}");
    await user.click(row("Deep"));
    await user.keyboard("{/Control}");
    const selected = () => [...document.querySelectorAll(".crate-tree-row.selected")].map((r) => r.textContent);
    expect(selected()).toEqual(["▾House", "▾Deep"]);
    await user.click(row("x.mp3"));
    await user.keyboard("{Shift>}");
    await user.click(row("y.mp3"));
    await user.keyboard("{/Shift}");
    expect(selected()).toEqual(["x.mp3", "t.mp3 (referência)", "▾Deep", "y.mp3"]);
  });

  it("counts renames, cancels one on Escape and reloads on Cancelar", async () => {
    const core = open();
    await screen.findByText("Deep");
    await rename("Deep", "Fundo");
    expect(rows()).toContain("▾Fundo");
    expect(outOfUse(button("Aplicar (1)"))).toBe(false);

    await userEvent.dblClick(screen.getByText("x.mp3", { selector: ".crate-tree-name" }));
    await userEvent.keyboard("z.mp3{Escape}");
    expect(rows()).toContain("x.mp3");
    expect(button("Aplicar (1)")).toBeTruthy();

    await userEvent.click(button("Cancelar"));
    expect(await screen.findByText("Deep")).toBeTruthy();
    expect(button("Atualizar")).toBeTruthy();
    expect(core.argsOf("preview_sync")).toHaveLength(2);
  });

  it("keeps a track's extension and refuses to change it, with the reason above the tree", async () => {
    open();
    await screen.findByText("Deep");
    await rename("x.mp3", "Novo");
    expect(rows()).toContain("Novo.mp3");
    // The whole name replaced by one without the extension.
    await rename("y.mp3", "{Control>}a{/Control}Fundo");
    expect(rows()).toContain("Fundo.mp3");
    expect(button("Aplicar (2)")).toBeTruthy();

    await rename("Novo.mp3", "{Control>}a{/Control}Novo.flac");
    expect(rows()).toContain("Novo.mp3");
    const banner = document.querySelector(".results-section .banner-error")!;
    expect(banner.textContent).toBe(
      '"Novo.flac" não foi aplicado: o nome de uma música precisa manter a extensão ".mp3" (renomear não converte o arquivo).',
    );
    expect(banner.nextElementSibling?.querySelector("[role=tree]")).toBeTruthy();
    expect(button("Aplicar (2)")).toBeTruthy();
    await rename("Novo.mp3", "Outro");
    expect(document.querySelector(".banner-error")).toBeNull();
  });

  it("renames a reference row's file in its own folder, not in the crate that shows it", async () => {
    const core = open({ apply_crate_changes: () => SUMMARY });
    await screen.findByText("Deep");
    await rename("t.mp3", "u", 0);
    expect(rows()).toEqual(["▾House", "x.mp3", "u.mp3 (referência)", "▾Deep", "y.mp3", "▾Techno", "t.mp3"]);
    await userEvent.click(button("Aplicar (1)"));
    expect(core.argsOf("apply_crate_changes")[0]).toMatchObject({
      request: { operations: [{ from: `${MUSIC}/Techno/t.mp3`, to: `${MUSIC}/Techno/u.mp3`, name: "u.mp3" }], references: [] },
    });
  });

  it("sends nothing for a rename back to the same name", async () => {
    const core = open();
    await screen.findByText("Deep");
    await rename("Deep", "Deep");
    await userEvent.click(button("Aplicar (1)"));
    expect(core.commands()).toEqual(["get_config", "preview_sync"]);
    expect(document.querySelector(".banner")).toBeNull();
  });
});

describe("crate editor apply", () => {
  it("subscribes, applies the edits with progress, then reloads under the summary", async () => {
    const answer = deferred<SyncSummary>();
    const core = open({ apply_crate_changes: () => answer.promise });
    await screen.findByText("Deep");
    await rename("Deep", "Fundo");
    await userEvent.click(button("Aplicar (1)"));
    expect(outOfUse(button("Aplicando…"))).toBe(true);
    expect(outOfUse(button("Cancelar"))).toBe(true);
    const cmds = core.posted.map((m) => m.cmd);
    expect(cmds.indexOf("plugin:event|listen")).toBeLessThan(cmds.indexOf("apply_crate_changes"));
    expect(core.argsOf("apply_crate_changes")).toEqual([
      {
        request: {
          music_library_path: MUSIC,
          serato_library_path: SERATO,
          sort_alphabetically: false,
          operations: [{ from: `${MUSIC}/House/Deep`, to: `${MUSIC}/House/Fundo`, name: "Fundo" }],
          references: [],
        },
      },
    ]);

    act(() => core.emit("sync-progress", { current: 1, total: 2, message: 'Criando playlist "House%%Fundo.crate"', file_name: "House%%Fundo.crate" }));
    const bar = document.querySelector(".progress-section progress") as HTMLProgressElement;
    expect([bar.value, bar.max]).toEqual([1, 2]);
    expect(screen.getByText('Criando playlist "House%%Fundo.crate"')).toBeTruthy();

    await act(async () => answer.resolve(SUMMARY));
    expect(await screen.findByText("Aplicado: 1 criadas, 2 atualizadas, 1 removidas, 0 adotadas.")).toBeTruthy();
    await screen.findByText("Deep");
    expect(core.argsOf("preview_sync")).toHaveLength(2);
    expect(document.querySelector(".progress-section")).toBeNull();
    expect(outOfUse(button("Atualizar"))).toBe(false);
    expect(outOfUse(button("Aplicar"))).toBe(true);
    expect(core.listenerCount("sync-progress")).toBe(0);

    await userEvent.click(button("Atualizar"));
    await vi.waitFor(() => expect(document.querySelector(".banner-success")).toBeNull());
  });

  it("keeps the tree in view and its closed crates closed across an apply", async () => {
    // A crate whose parent is not in the plan is shown at the top, known by its own folder.
    const orphan = change(["Sets", "Ao vivo"], { tracks_after: ["a.mp3"] });
    const first: SyncPlan = { ...PLAN, changes: [...PLAN.changes, orphan] };
    const reloaded = deferred<SyncPlan>();
    const renamed: SyncPlan = {
      ...PLAN,
      changes: [PLAN.changes[0], PLAN.changes[1], change(["Tecno"], { tracks_after: ["t.mp3"] }), orphan],
    };
    let previews = 0;
    open({ preview_sync: () => (++previews === 1 ? first : reloaded.promise), apply_crate_changes: () => SUMMARY });
    await screen.findByText("Deep");
    for (const name of ["House", "Ao vivo"]) {
      const row = screen.getByText(name, { selector: ".crate-tree-name" }).parentElement!;
      await userEvent.click(within(row).getByText("▾"));
    }
    expect(screen.queryByText("Deep")).toBeNull();
    expect(screen.queryByText("a.mp3")).toBeNull();
    await rename("Techno", "Tecno");
    await userEvent.click(button("Aplicar (1)"));

    // The reload runs under the result, with the tree still drawn.
    await screen.findByText(/^Aplicado: /);
    expect(screen.queryByText("Carregando…")).toBeNull();
    expect(screen.getByText("Tecno", { selector: ".crate-tree-name" })).toBeTruthy();
    await act(async () => reloaded.resolve(renamed));
    await vi.waitFor(() => expect(outOfUse(button("Aplicar"))).toBe(true));
    expect(rows()).toEqual(["▸House", "▾Tecno", "t.mp3", "▸Ao vivo"]);
  });

  it("keeps every edit after a failure, shown unchanged, until Cancelar reloads", async () => {
    const message =
      `Não foi possível aplicar todas as mudanças: já existe algo em '${MUSIC}/Techno'. 0 de 1 mudanças já tinham sido aplicadas antes deste erro.`;
    const core = open({
      apply_crate_changes: () => {
        throw message;
      },
    });
    await screen.findByText("Deep");
    await rename("Deep", "Techno");
    await userEvent.click(button("Aplicar (1)"));
    expect(await screen.findByText(message)).toBeTruthy();
    expect(document.querySelector(".banner-error")!.textContent).toBe(message);
    expect(rows()).toContain("▾Techno");
    expect(core.listenerCount("sync-progress")).toBe(0);
    await userEvent.click(button("Aplicar (1)"));
    expect(core.argsOf("apply_crate_changes")).toHaveLength(2);

    await userEvent.click(button("Cancelar"));
    await screen.findByText("Deep");
    expect(document.querySelector(".banner-error")).toBeNull();
    expect(outOfUse(button("Aplicar"))).toBe(true);
  });

  it("keeps the tree and its edits when a reload fails", async () => {
    let fail = false;
    open({
      preview_sync: () => {
        if (fail) throw "Unable to find any supported files in your media library directory.";
        return PLAN;
      },
    });
    await screen.findByText("Deep");
    await rename("Deep", "Fundo");
    fail = true;
    await userEvent.click(button("Cancelar"));
    expect(await screen.findByText("Unable to find any supported files in your media library directory.")).toBeTruthy();
    expect(rows()).toContain("▾Fundo");
    expect(within(document.querySelector(".actions") as HTMLElement).getByText("Aplicar (1)")).toBeTruthy();
    // No edit mends a tree that cannot be read.
    await rename("x.mp3", "z");
    expect(screen.getByText("Unable to find any supported files in your media library directory.")).toBeTruthy();
  });

  it("takes a refusal down once the edit it names changes, and only then", async () => {
    const named = `Nome inválido em '${MUSIC}/House/Fun%%do': o nome de uma pasta não pode conter "%%".`;
    const whole = "Falha ao salvar as referências das playlists: disco cheio. 0 de 2 mudanças já tinham sido aplicadas antes deste erro.";
    let refusal = named;
    open({
      apply_crate_changes: () => {
        throw refusal;
      },
    });
    await screen.findByText("Deep");
    await rename("Deep", "Fun%%do");
    await rename("Techno", "Tecno");
    await userEvent.click(button("Aplicar (2)"));
    expect(await screen.findByText(named)).toBeTruthy();
    await rename("Tecno", "Tecno 2");
    expect(screen.getByText(named)).toBeTruthy();
    await rename("Fun%%do", "Fundo");
    expect(document.querySelector(".banner-error")).toBeNull();

    // Naming none of the edits, it speaks of the whole batch: any edit may mend it.
    refusal = whole;
    await userEvent.click(button("Aplicar (2)"));
    expect(await screen.findByText(whole)).toBeTruthy();
    await rename("x.mp3", "z");
    expect(document.querySelector(".banner-error")).toBeNull();
  });

  it("refuses a name that is not one name, with its reason, whatever folders exist", async () => {
    const core = open({ apply_crate_changes: () => SUMMARY });
    await screen.findByText("Deep");
    for (const [name, typed, reason] of [
      ["Deep", "Techno/Deep", '"Techno/Deep" não foi aplicado: o nome não pode conter "/" (para mudar a crate de lugar, arraste-a).'],
      ["Deep", "Voz/Violão", '"Voz/Violão" não foi aplicado: o nome não pode conter "/" (para mudar a crate de lugar, arraste-a).'],
      ["x.mp3", "../Techno/x movido", '"../Techno/x movido" não foi aplicado: o nome não pode conter "/".'],
      ["Deep", "..", '".." não foi aplicado: o nome não pode ser "." nem "..".'],
    ]) {
      await rename(name, `{Control>}a{/Control}${typed}`);
      expect(document.querySelector(".results-section .banner-error")!.textContent).toBe(reason);
    }
    expect(rows()).toEqual(["▾House", "x.mp3", "t.mp3 (referência)", "▾Deep", "y.mp3", "▾Techno", "t.mp3"]);
    expect(outOfUse(button("Aplicar"))).toBe(true);
    expect(core.argsOf("apply_crate_changes")).toEqual([]);
  });
});
