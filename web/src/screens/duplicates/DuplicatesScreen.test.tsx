import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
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
  it("plays one track at a time through the resource protocol, seeks and cleans up", async () => {
    const { media, seek, pause } = fakeMedia();
    // The file is read through the resource protocol and played from memory.
    const fetched: string[] = [];
    vi.stubGlobal("fetch", async (url: string) => {
      fetched.push(url);
      return { ok: true, blob: async () => new Blob([url]) };
    });
    let blobs = 0;
    const revoked: string[] = [];
    vi.spyOn(URL, "createObjectURL").mockImplementation(() => `blob:${++blobs}`);
    vi.spyOn(URL, "revokeObjectURL").mockImplementation((url) => void revoked.push(url));
    const { view } = await scanned();
    const audio = document.querySelector("audio")!;
    const play = (path: string) => within(rowOf(path)).getByRole("button", { name: /prévia$/ });

    await userEvent.click(play("/m/a/one.mp3"));
    await waitFor(() => expect(audio.getAttribute("src")).toBe("blob:1"));
    expect(fetched).toEqual([convertFileSrc("/m/a/one.mp3")]);
    expect(play("/m/a/one.mp3").textContent).toBe("⏸");
    expect(within(rowOf("/m/a/one.mp3")).getByText("0:00 / 0:00")).toBeTruthy();
    expect(rowOf("/m/b/one.mp3").querySelector(".preview-bar")).toBeNull();

    media.duration = 180;
    media.currentTime = 45;
    fireEvent(audio, new Event("timeupdate"));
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
    await waitFor(() => expect(audio.getAttribute("src")).toBe("blob:2"));
    expect(fetched[1]).toBe(convertFileSrc("/m/b/one.mp3"));
    expect(revoked).toEqual(["blob:1"]);
    expect(play("/m/a/one.mp3").textContent).toBe("▶");
    expect(rowOf("/m/a/one.mp3").querySelector(".preview-bar")).toBeNull();
    expect(within(rowOf("/m/b/one.mp3")).getByText("0:00 / 0:00")).toBeTruthy();
    seek.mockClear();
    fireEvent.click(rowOf("/m/b/one.mp3").querySelector(".preview-bar")!, { clientX: 10 });
    expect(seek).not.toHaveBeenCalled();

    fireEvent(audio, new Event("ended"));
    expect(play("/m/b/one.mp3").textContent).toBe("▶");

    pause.mockClear();
    media.paused = false;
    view.unmount();
    expect(pause).toHaveBeenCalled();
    expect(audio.hasAttribute("src")).toBe(false);
    expect(revoked).toEqual(["blob:1", "blob:2"]);
    vi.unstubAllGlobals();
  });

  const failures = [
    { name: "the resource protocol refuses it", refused: true },
    { name: "the web view cannot play it", refused: false },
  ];
  it.each(failures)(
    "keeps a row whose file failed ($name) active on ▶, and a new click reads the file again",
    async ({ refused }) => {
      const { media } = fakeMedia();
      const fetched: string[] = [];
      let refuse = refused;
      vi.stubGlobal("fetch", async (url: string) => {
        fetched.push(url);
        if (url === convertFileSrc("/m/b/one.mp3") && refuse) return { ok: false, status: 403 };
        return { ok: true, blob: async () => new Blob([url]) };
      });
      let blobs = 0;
      vi.spyOn(URL, "createObjectURL").mockImplementation(() => `blob:${++blobs}`);
      vi.spyOn(URL, "revokeObjectURL").mockImplementation(() => {});
      await scanned();
      const audio = document.querySelector("audio")!;
      const play = (path: string) => within(rowOf(path)).getByRole("button", { name: /prévia$/ });

      await userEvent.click(play("/m/a/one.mp3"));
      await waitFor(() => expect(audio.getAttribute("src")).toBe("blob:1"));
      media.duration = 180;
      media.currentTime = 45;
      fireEvent(audio, new Event("timeupdate"));

      await userEvent.click(play("/m/b/one.mp3"));
      await vi.waitFor(() => expect(fetched).toHaveLength(2));
      if (!refused) {
        await waitFor(() => expect(audio.getAttribute("src")).toBe("blob:2"));
        fireEvent(audio, new Event("error"));
      } else {
        expect(audio.hasAttribute("src")).toBe(false);
      }
      await waitFor(() => expect(play("/m/b/one.mp3").textContent).toBe("▶"));
      expect(play("/m/b/one.mp3").getAttribute("aria-label")).toBe("Tocar prévia");
      expect(within(rowOf("/m/b/one.mp3")).getByText("0:00 / 0:00")).toBeTruthy();
      expect(rowOf("/m/a/one.mp3").querySelector(".preview-bar")).toBeNull();

      refuse = false;
      await userEvent.click(play("/m/b/one.mp3"));
      await waitFor(() => expect(audio.getAttribute("src")).toBe(`blob:${refused ? 2 : 3}`));
      expect(fetched).toEqual([
        convertFileSrc("/m/a/one.mp3"),
        convertFileSrc("/m/b/one.mp3"),
        convertFileSrc("/m/b/one.mp3"),
      ]);
      expect(play("/m/b/one.mp3").textContent).toBe("⏸");
      vi.unstubAllGlobals();
    },
  );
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
