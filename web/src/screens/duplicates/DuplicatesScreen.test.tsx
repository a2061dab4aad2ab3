import { fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { convertFileSrc } from "../../core/client";
import type { DeleteOutcome, DuplicatesScanResult, DuplicateTrack } from "../../core/types";
import { deferred, installFakeCore } from "../../test/fakeCore";
import { giveRowsHeight, scrollBack, scrollTo } from "../../test/layout";
import { DuplicatesScreen } from "./DuplicatesScreen";
import { outOfUse } from "../../test/buttons";

const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;

function track(path: string, over: Partial<DuplicateTrack> = {}): DuplicateTrack {
  return { path, artist: "", title: "", album: null, duration_secs: 200, file_size: 4_000_000, ...over };
}

const RESULT: DuplicatesScanResult = {
  groups: [
    {
      artist: "Daft Punk",
      title: "One More Time",
      tracks: [track("/m/a/one.mp3", { album: "Discovery" }), track("/m/b/one.mp3", { duration_secs: null })],
    },
    { artist: "Moby", title: "Porcelain", tracks: [track("/m/a/porcelain.mp3"), track("/m/b/porcelain.mp3")] },
  ],
  total_scanned: 9,
  untagged_count: 2,
};

async function scanned(handlers: Record<string, (args: Record<string, unknown>) => unknown> = {}) {
  const core = installFakeCore({
    pick_duplicates_folder: () => "/home/ana/Música",
    scan_duplicates: () => structuredClone(RESULT),
    ...handlers,
  });
  const view = render(<DuplicatesScreen />);
  await userEvent.click(button("Escolher…"));
  await screen.findByText("/home/ana/Música");
  await userEvent.click(button("Buscar duplicadas"));
  await screen.findByText("Daft Punk — One More Time");
  return { core, view };
}

const rows = () => [...document.querySelectorAll<HTMLElement>(".duplicate-track-row")];
const rowOf = (path: string) => rows().find((row) => row.textContent!.includes(path))!;

describe("duplicates scan", () => {
  it("subscribes before scanning and follows both phases of the progress", async () => {
    const scan = deferred<DuplicatesScanResult>();
    const core = installFakeCore({
      pick_duplicates_folder: () => "/home/ana/Música",
      scan_duplicates: () => scan.promise,
    });
    render(<DuplicatesScreen />);
    expect(outOfUse(button("Buscar duplicadas"))).toBe(true);
    await userEvent.click(button("Escolher…"));
    await userEvent.click(await screen.findByRole("button", { name: "Buscar duplicadas" }));

    expect(outOfUse(button("Analisando…"))).toBe(true);
    expect(outOfUse(button("Escolher…"))).toBe(true);
    const bar = () => document.querySelector(".progress-section progress")!;
    expect(screen.getByText("Iniciando…")).toBeTruthy();
    expect(bar().hasAttribute("value")).toBe(false);
    await vi.waitFor(() => expect(core.commands()).toContain("scan_duplicates"));
    const order = core.posted.map((m) => m.cmd);
    expect(order.indexOf("plugin:event|listen")).toBeLessThan(order.indexOf("scan_duplicates"));
    expect(core.argsOf("scan_duplicates")).toEqual([{ folderPath: "/home/ana/Música" }]);

    core.emit("duplicates-scan-progress", { phase: "discovering", current: 2, total: 0, file_name: "b.mp3" });
    expect(await screen.findByText("Procurando arquivos de áudio… 2 encontrado(s)")).toBeTruthy();
    expect(bar().hasAttribute("value")).toBe(false);
    core.emit("duplicates-scan-progress", { phase: "reading_tags", current: 1, total: 3, file_name: "a.mp3" });
    expect(await screen.findByText("1/3 — a.mp3")).toBeTruthy();
    expect([bar().getAttribute("value"), bar().getAttribute("max")]).toEqual(["1", "3"]);
    core.emit("duplicates-scan-progress", { phase: "reading_tags", current: 2, total: 3, file_name: null });
    expect(await screen.findByText("2/3 —")).toBeTruthy();

    scan.resolve(structuredClone(RESULT));
    await screen.findByText("Daft Punk — One More Time");
    expect(document.querySelector(".progress-section")).toBeNull();
    expect(core.listenerCount("duplicates-scan-progress")).toBe(0);
    expect(
      screen.getByText(
        "9 arquivo(s) analisado(s), 2 grupo(s) de duplicatas encontrado(s). 2 arquivo(s) sem metadados de artista/título foram ignorados na comparação.",
      ),
    ).toBeTruthy();
    expect(within(rowOf("/m/a/one.mp3")).getByText("3:20 · 3.8 MB · Discovery")).toBeTruthy();
    expect(within(rowOf("/m/b/one.mp3")).getByText("--:-- · 3.8 MB")).toBeTruthy();
    expect(document.querySelector(".duplicate-group h4 .badge.badge-remove")!.textContent).toBe("2");
    expect(document.querySelector(".results-section .banner")).toBeNull();
  });

  it("says how many folders could not be read", async () => {
    await scanned({ scan_duplicates: () => ({ ...structuredClone(RESULT), unreadable_folder_count: 3 }) });
    const banner = screen.getByText(
      "3 pasta(s) não puderam ser lidas; arquivos nelas podem ter ficado fora da busca.",
    );
    expect(banner.className).toBe("banner banner-error");
  });

  it("shows a failed scan's text and no result", async () => {
    installFakeCore({
      pick_duplicates_folder: () => "/sumiu",
      scan_duplicates: () => {
        throw "Pasta não encontrada: /sumiu";
      },
    });
    render(<DuplicatesScreen />);
    await userEvent.click(button("Escolher…"));
    await userEvent.click(await screen.findByRole("button", { name: "Buscar duplicadas" }));
    expect(await screen.findByText("Pasta não encontrada: /sumiu")).toBeTruthy();
    expect(document.querySelector(".results-section")).toBeNull();
    expect(outOfUse(button("Buscar duplicadas"))).toBe(false);
  });
});

describe("duplicates deletion", () => {
  it("sends the paths in the order ticked, trims the groups and reports refused files", async () => {
    const refused: Record<string, string> = { "/m/a/one.mp3": "Operation not permitted" };
    const trash = (args: Record<string, unknown>): DeleteOutcome[] =>
      (args.paths as string[]).map((path) =>
        refused[path]
          ? { path, deleted: false, error: refused[path] }
          : { path, deleted: true, error: null },
      );
    const { core } = await scanned({ delete_duplicate_tracks: trash });
    expect(outOfUse(button("Excluir selecionadas (0) para a lixeira"))).toBe(true);

    await userEvent.click(screen.getByRole("checkbox", { name: "/m/b/porcelain.mp3" }));
    await userEvent.click(screen.getByRole("checkbox", { name: "/m/a/one.mp3" }));
    await userEvent.click(button("Excluir selecionadas (2) para a lixeira"));

    expect(
      await screen.findByText("Não foi possível excluir 1 arquivo(s): Operation not permitted"),
    ).toBeTruthy();
    expect(core.argsOf("delete_duplicate_tracks")).toEqual([
      { paths: ["/m/b/porcelain.mp3", "/m/a/one.mp3"] },
    ]);
    expect(screen.queryByText("Moby — Porcelain")).toBeNull();
    expect(rows().map((r) => r.querySelector(".duplicate-track-path")!.textContent)).toEqual([
      "/m/a/one.mp3",
      "/m/b/one.mp3",
    ]);
    expect((screen.getByRole("checkbox", { name: "/m/a/one.mp3" }) as HTMLInputElement).checked).toBe(false);
    expect(outOfUse(button("Excluir selecionadas (0) para a lixeira"))).toBe(true);
    expect(screen.getByText(/^9 arquivo\(s\) analisado\(s\), 1 grupo\(s\)/)).toBeTruthy();

    core.posted.length = 0;
    await userEvent.click(screen.getByRole("checkbox", { name: "/m/b/one.mp3" }));
    await userEvent.click(button("Excluir selecionadas (1) para a lixeira"));
    expect(await screen.findByText("Nenhuma duplicata encontrada.")).toBeTruthy();
    expect(screen.getByText(/^9 arquivo\(s\) analisado\(s\), 0 grupo\(s\)/)).toBeTruthy();
    expect(document.querySelector(".banner-error")).toBeNull();
    expect(screen.queryByRole("button", { name: /^Excluir selecionadas/ })).toBeNull();
    // The bar went with the last group; the keyboard lands on the summary, not the page.
    expect(document.activeElement).toBe(screen.getByText(/^9 arquivo\(s\) analisado\(s\), 0 grupo\(s\)/));
  });

  it("keeps the result and the selection when the command itself fails", async () => {
    await scanned({
      delete_duplicate_tracks: () => {
        throw "Command delete_duplicate_tracks failed";
      },
    });
    await userEvent.click(screen.getByRole("checkbox", { name: "/m/a/one.mp3" }));
    await userEvent.click(button("Excluir selecionadas (1) para a lixeira"));
    expect(await screen.findByText("Command delete_duplicate_tracks failed")).toBeTruthy();
    expect(rows()).toHaveLength(4);
    expect(outOfUse(button("Excluir selecionadas (1) para a lixeira"))).toBe(false);
  });
});

/** jsdom has no media playback: a minimal element that keeps its own state. */
function fakeMedia() {
  const media = { paused: true, duration: Number.NaN, currentTime: 0 };
  const proto = HTMLMediaElement.prototype;
  vi.spyOn(proto, "paused", "get").mockImplementation(() => media.paused);
  vi.spyOn(proto, "duration", "get").mockImplementation(() => media.duration);
  vi.spyOn(proto, "currentTime", "get").mockImplementation(() => media.currentTime);
  const seek = vi.spyOn(proto, "currentTime", "set").mockImplementation((t) => {
    media.currentTime = t;
  });
  vi.spyOn(proto, "load").mockImplementation(() => {});
  vi.spyOn(proto, "play").mockImplementation(function (this: HTMLMediaElement) {
    media.paused = false;
    this.dispatchEvent(new Event("play"));
    return Promise.resolve();
  });
  const pause = vi.spyOn(proto, "pause").mockImplementation(function (this: HTMLMediaElement) {
    if (media.paused) return;
    media.paused = true;
    this.dispatchEvent(new Event("pause"));
  });
  return { media, seek, pause };
}

describe("audio preview", () => {
  const play = (path: string) => within(rowOf(path)).getByRole("button", { name: /prévia$/ });
  const fire = (type: string) => fireEvent(document.querySelector("audio")!, new Event(type));

  it("streams one track at a time from its resource address, seeks and cleans up", async () => {
    const { media, seek, pause } = fakeMedia();
    const { view } = await scanned();
    const audio = document.querySelector("audio")!;

    await userEvent.click(play("/m/a/one.mp3"));
    expect(audio.getAttribute("src")).toBe(convertFileSrc("/m/a/one.mp3"));
    expect(play("/m/a/one.mp3").textContent).toBe("⏸");
    expect(within(rowOf("/m/a/one.mp3")).getByText("0:00 / 0:00")).toBeTruthy();
    expect(rowOf("/m/b/one.mp3").querySelector(".preview-bar")).toBeNull();

    media.duration = 180;
    media.currentTime = 45;
    fire("timeupdate");
    expect(within(rowOf("/m/a/one.mp3")).getByText("0:45 / 3:00")).toBeTruthy();
    const bar = rowOf("/m/a/one.mp3").querySelector<HTMLElement>(".preview-bar")!;
    expect(bar.querySelector<HTMLElement>(".preview-bar-fill")!.style.width).toBe("25%");
    bar.getBoundingClientRect = () => ({ left: 100, width: 200 }) as DOMRect;
    fireEvent.click(bar, { clientX: 350 });
    expect(seek).toHaveBeenLastCalledWith(180);

    await userEvent.click(play("/m/a/one.mp3"));
    expect(play("/m/a/one.mp3").getAttribute("aria-label")).toBe("Tocar prévia");
    await userEvent.click(play("/m/a/one.mp3"));
    expect(play("/m/a/one.mp3").getAttribute("aria-label")).toBe("Pausar prévia");

    media.duration = Number.NaN;
    await userEvent.click(play("/m/b/one.mp3"));
    expect(audio.getAttribute("src")).toBe(convertFileSrc("/m/b/one.mp3"));
    expect(play("/m/a/one.mp3").textContent).toBe("▶");
    expect(rowOf("/m/a/one.mp3").querySelector(".preview-bar")).toBeNull();
    expect(within(rowOf("/m/b/one.mp3")).getByText("0:00 / 0:00")).toBeTruthy();
    seek.mockClear();
    fireEvent.click(rowOf("/m/b/one.mp3").querySelector(".preview-bar")!, { clientX: 10 });
    expect(seek).not.toHaveBeenCalled();

    fire("ended");
    expect(play("/m/b/one.mp3").textContent).toBe("▶");

    pause.mockClear();
    media.paused = false;
    view.unmount();
    expect(pause).toHaveBeenCalled();
    expect(audio.hasAttribute("src")).toBe(false);
  });

  it("shows the track as loading until it can play, and its length as soon as it is known", async () => {
    const { media } = fakeMedia();
    await scanned();
    const status = () => within(rowOf("/m/a/one.mp3")).getByRole("status");

    await userEvent.click(play("/m/a/one.mp3"));
    expect(status().textContent).toBe("Carregando…");
    expect(play("/m/a/one.mp3").getAttribute("aria-busy")).toBe("true");
    media.duration = 3725;
    fire("loadedmetadata");
    expect(within(rowOf("/m/a/one.mp3")).getByText("0:00 / 62:05")).toBeTruthy();
    expect(status().textContent).toBe("Carregando…");
    fire("canplay");
    expect(status().textContent).toBe("");
    expect(play("/m/a/one.mp3").getAttribute("aria-busy")).toBe("false");
    // Waiting for data after a seek on a slow drive shows it again.
    fire("waiting");
    expect(status().textContent).toBe("Carregando…");
    fire("playing");
    expect(status().textContent).toBe("");
  });

  it("seeks from the keyboard on a slider that reads out its time", async () => {
    const { media, seek } = fakeMedia();
    await scanned();
    await userEvent.click(play("/m/a/one.mp3"));
    const slider = within(rowOf("/m/a/one.mp3")).getByRole("slider", { name: "Posição da prévia" });
    // Before the length is known no key moves it.
    slider.focus();
    await userEvent.keyboard("{ArrowRight}");
    expect(seek).not.toHaveBeenCalled();

    media.duration = 180;
    media.currentTime = 61;
    fire("durationchange");
    expect(slider.getAttribute("aria-valuemax")).toBe("180");
    expect(slider.getAttribute("aria-valuenow")).toBe("61");
    expect(slider.getAttribute("aria-valuetext")).toBe("1:01 de 3:00");
    expect(document.activeElement).toBe(slider);
    const cases: [string, number][] = [
      ["{ArrowRight}", 66],
      ["{ArrowUp}", 66],
      ["{ArrowLeft}", 56],
      ["{ArrowDown}", 56],
      // A tenth of the length: ten presses cross any file.
      ["{PageUp}", 79],
      ["{PageDown}", 43],
      ["{Home}", 0],
      // The last seconds: a seek to the very end would end the preview.
      ["{End}", 175],
    ];
    for (const [key, to] of cases) {
      await userEvent.keyboard(key);
      expect(seek, key).toHaveBeenLastCalledWith(to);
      media.currentTime = 61;
    }
    // Presses faster than the element reports its time still add up.
    await userEvent.keyboard("{ArrowRight}{ArrowRight}");
    expect(seek).toHaveBeenLastCalledWith(71);
    // Held within the track at both ends.
    media.currentTime = 178;
    fire("timeupdate");
    await userEvent.keyboard("{ArrowRight}");
    expect(seek).toHaveBeenLastCalledWith(180);
    media.currentTime = 2;
    fire("timeupdate");
    await userEvent.keyboard("{ArrowLeft}");
    expect(seek).toHaveBeenLastCalledWith(0);

    // The slider follows a seek as it starts, before any time update.
    media.currentTime = 120;
    fire("seeking");
    expect(slider.getAttribute("aria-valuetext")).toBe("2:00 de 3:00");
  });

  it("plays and pauses on Space, pages through a long file, and no key it answers scrolls the page", async () => {
    const { media, seek } = fakeMedia();
    await scanned();
    await userEvent.click(play("/m/a/one.mp3"));
    media.duration = 4 * 3600;
    media.currentTime = 0;
    fire("durationchange");
    const slider = within(rowOf("/m/a/one.mp3")).getByRole("slider");
    slider.focus();

    await userEvent.keyboard(" ");
    expect(media.paused).toBe(true);
    expect(play("/m/a/one.mp3").textContent).toBe("▶");
    await userEvent.keyboard(" ");
    expect(media.paused).toBe(false);
    expect(play("/m/a/one.mp3").textContent).toBe("⏸");
    expect(document.activeElement).toBe(slider);

    let presses = 0;
    while (media.currentTime < media.duration && presses < 20) {
      await userEvent.keyboard("{PageUp}");
      presses += 1;
    }
    expect(presses).toBe(10);
    expect(seek).toHaveBeenLastCalledWith(4 * 3600);

    // fireEvent answers false when the default (the page's scroll) was cancelled.
    for (const key of [" ", "PageDown", "PageUp", "ArrowDown", "ArrowUp", "Home", "End"])
      expect(fireEvent.keyDown(slider, { key }), key).toBe(false);
    expect(fireEvent.keyDown(slider, { key: "Tab" })).toBe(true);
  });

  it("loads a track that played to its end anew, at its start as the slider shows", async () => {
    const { media } = fakeMedia();
    await scanned();
    await userEvent.click(play("/m/a/one.mp3"));
    media.duration = 180;
    media.currentTime = 180;
    fire("timeupdate");
    const load = vi.spyOn(HTMLMediaElement.prototype, "load");
    media.paused = true;
    media.currentTime = 0;
    fire("ended");
    expect(load).toHaveBeenCalledOnce();
    const slider = within(rowOf("/m/a/one.mp3")).getByRole("slider");
    expect(slider.getAttribute("aria-valuetext")).toBe("0:00 de 3:00");
    expect(play("/m/a/one.mp3").textContent).toBe("▶");
  });

  it("says beside a row that its file cannot be played, and a new click loads it again", async () => {
    const { media } = fakeMedia();
    await scanned();
    const audio = document.querySelector("audio")!;
    const load = vi.spyOn(HTMLMediaElement.prototype, "src", "set");

    await userEvent.click(play("/m/a/one.mp3"));
    media.duration = 180;
    media.currentTime = 45;
    fire("timeupdate");
    await userEvent.click(play("/m/b/one.mp3"));
    fire("error");
    expect(play("/m/b/one.mp3").textContent).toBe("▶");
    expect(play("/m/b/one.mp3").getAttribute("aria-label")).toBe("Tocar prévia");
    expect(within(rowOf("/m/b/one.mp3")).getByText("0:00 / 0:00")).toBeTruthy();
    expect(within(rowOf("/m/b/one.mp3")).getByRole("status").textContent).toBe("Não foi possível tocar este arquivo.");
    expect(rowOf("/m/a/one.mp3").querySelector(".preview-bar")).toBeNull();

    await userEvent.click(play("/m/b/one.mp3"));
    expect(within(rowOf("/m/b/one.mp3")).getByRole("status").textContent).toBe("Carregando…");
    expect(load.mock.calls.map(([url]) => url)).toEqual([
      convertFileSrc("/m/a/one.mp3"),
      convertFileSrc("/m/b/one.mp3"),
      convertFileSrc("/m/b/one.mp3"),
    ]);
    expect(audio.paused).toBe(false);
    expect(play("/m/b/one.mp3").textContent).toBe("⏸");
  });
});

describe("a preview whose row left the list", () => {
  it("keeps its controls at the foot of the view until it ends", async () => {
    fakeMedia();
    await scanned({ delete_duplicate_tracks: () => [{ path: "/m/b/one.mp3", deleted: true, error: null }] });
    const bar = () => document.querySelector<HTMLElement>(".preview-player-bar");
    await userEvent.click(within(rowOf("/m/a/one.mp3")).getByRole("button", { name: "Tocar prévia" }));
    expect(bar()).toBeNull();

    // Its twin trashed, the group leaves the list while the preview plays on.
    await userEvent.click(screen.getByRole("checkbox", { name: "/m/b/one.mp3" }));
    await userEvent.click(button("Excluir selecionadas (1) para a lixeira"));
    await vi.waitFor(() => expect(rows()).toHaveLength(2));
    expect(bar()!.closest(".sticky-actions")).toBeTruthy();
    expect(within(bar()!).getByText("/m/a/one.mp3")).toBeTruthy();
    expect(within(bar()!).getByRole("slider", { name: "Posição da prévia" })).toBeTruthy();
    await userEvent.click(within(bar()!).getByRole("button", { name: "Pausar prévia" }));
    expect(within(bar()!).getByRole("button", { name: "Tocar prévia" })).toBe(document.activeElement);

    fireEvent(document.querySelector("audio")!, new Event("ended"));
    expect(bar()).toBeNull();
    expect(document.activeElement!.textContent).toMatch(/^9 arquivo\(s\) analisado\(s\)/);
  });
});

describe("many duplicate groups", () => {
  it("draws a screenful of groups, reaches the last by scrolling and keeps ticks made out of sight", async () => {
    giveRowsHeight(190);
    const many: DuplicatesScanResult = {
      groups: Array.from({ length: 2000 }, (_, i) => ({
        artist: "Artista",
        title: `Canção ${i}`,
        tracks: [track(`/m/a/${i}.mp3`), track(`/m/b/${i}.mp3`)],
      })),
      total_scanned: 4000,
      untagged_count: 0,
    };
    installFakeCore({ pick_duplicates_folder: () => "/home/ana/Música", scan_duplicates: () => many });
    render(<DuplicatesScreen />);
    await userEvent.click(button("Escolher…"));
    await screen.findByText("/home/ana/Música");
    await userEvent.click(button("Buscar duplicadas"));
    await screen.findByText("Artista — Canção 0");
    expect(document.querySelectorAll(".duplicate-group").length).toBeLessThan(40);
    await userEvent.click(rowOf("/m/a/0.mp3").querySelector("input")!);
    try {
      scrollTo(2000 * 190);
      expect(await screen.findByText("Artista — Canção 1999")).toBeTruthy();
      expect(screen.queryByText("Artista — Canção 1")).toBeNull();
      await userEvent.click(rowOf("/m/b/1999.mp3").querySelector("input")!);
      expect(outOfUse(button("Excluir selecionadas (2) para a lixeira"))).toBe(false);
      scrollTo(0);
      expect((rowOf("/m/a/0.mp3").querySelector("input") as HTMLInputElement).checked).toBe(true);
    } finally {
      scrollBack();
    }
  });
});
