import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi, type MockInstance } from "vitest";
import type {
  ResolvedTrackResult,
  SpotifyLoadResult,
  SpotifyTrack,
  YoutubeDownloadResult,
  YoutubeQualityInfo,
} from "../../core/types";
import { deferred, installFakeCore } from "../../test/fakeCore";
import { appConfig } from "../../test/fixtures";
import { giveRowsHeight } from "../../test/layout";
import { DownloadsScreen } from "./DownloadsScreen";
import { qualityText, trackLength } from "./labels";
import { outOfUse } from "../../test/buttons";

type Handlers = Record<string, (args: Record<string, unknown>) => unknown>;

const DEST = "/home/ana/Downloads";
const YT = "https://www.youtube.com/watch?v=abc";
const SP = "https://open.spotify.com/playlist/p1";

const button = (name: string | RegExp) => screen.getByRole("button", { name }) as HTMLButtonElement;
const input = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const checkboxes = () => screen.getAllByRole("checkbox") as HTMLInputElement[];

function track(id: string, title: string, over: Partial<SpotifyTrack> = {}): SpotifyTrack {
  return {
    id,
    title,
    artists: ["Maré Alta"],
    album: "Costa Azul",
    duration_ms: 215_500,
    track_number: null,
    year: 2021,
    isrc: null,
    cover_url: null,
    ...over,
  };
}

const PLAYLIST: SpotifyLoadResult = {
  kind: "playlist",
  tracks: [
    track("a", "Noite em Lisboa"),
    track("b", "Batida do Porto", { artists: ["Maré Alta", "DJ Farol"], duration_ms: 59_500 }),
    track("a", "Noite em Lisboa"),
    track("c", "Sem Fim", { artists: [], duration_ms: 3_725_000 }),
  ],
};

const QUALITY: YoutubeQualityInfo = {
  title: "Noite em Lisboa",
  artist: "Maré Alta",
  source_codec: "mp4a.40.2",
  source_bitrate_kbps: 129,
  planned_mp3_bitrate_kbps: 192,
};

function open(handlers: Handlers = {}, config = appConfig({ download_destination_path: DEST })) {
  const onOpenSettings = vi.fn();
  const core = installFakeCore({ get_config: () => config, ...handlers });
  const view = render(<DownloadsScreen onOpenSettings={onOpenSettings} />);
  return { core, view, onOpenSettings };
}

async function opened(handlers: Handlers = {}) {
  const result = open(handlers);
  await screen.findByText(DEST);
  return result;
}

async function loadPlaylist(handlers: Handlers = {}, list: SpotifyLoadResult = PLAYLIST) {
  const result = await opened({ spotify_load_url: () => structuredClone(list), ...handlers });
  await userEvent.type(input("Link do Spotify"), SP);
  await userEvent.click(button("Carregar"));
  await screen.findByRole("button", { name: /^Baixar selecionadas/ });
  return result;
}

async function analysed(handlers: Handlers = {}) {
  const result = await opened({ check_youtube_quality: () => QUALITY, ...handlers });
  await userEvent.type(input("Link do YouTube"), `  ${YT} `);
  await userEvent.click(button("Analisar"));
  await screen.findByRole("button", { name: "Baixar" });
  return result;
}

describe("downloads screen settings", () => {
  it("asks for a destination folder and offers the way to the settings", async () => {
    const { onOpenSettings } = open({}, appConfig());
    await userEvent.click(await screen.findByRole("button", { name: "Ir para Configurações" }));
    expect(onOpenSettings).toHaveBeenCalledOnce();
    expect(screen.getByText("Configure a pasta de destino dos downloads antes de continuar.")).toBeTruthy();
    expect(screen.getByText("Nenhuma pasta selecionada")).toBeTruthy();
    expect(screen.queryByLabelText("Link do YouTube")).toBeNull();
    await userEvent.type(input("Link do Spotify"), SP);
    expect(outOfUse(button("Carregar"))).toBe(true);
  });

  it("keeps every start button disabled until the settings arrive, and for good when they fail", async () => {
    const config = deferred();
    open({ get_config: () => config.promise });
    await userEvent.type(input("Link do YouTube"), YT);
    await userEvent.type(input("Link do Spotify"), SP);
    expect(outOfUse(button("Analisar"))).toBe(true);
    expect(outOfUse(button("Carregar"))).toBe(true);
    config.reject("Permission denied (os error 13)");
    await vi.waitFor(() => expect(screen.getByText("Nenhuma pasta selecionada")).toBeTruthy());
    await Promise.resolve();
    expect(document.querySelector(".banner")).toBeNull();
    expect(outOfUse(button("Analisar"))).toBe(true);
    expect(outOfUse(button("Carregar"))).toBe(true);
  });
});

describe("YouTube link", () => {
  it("describes the source quality and the planned bit rate", () => {
    const tail = ". Será gravado em MP3 128kbps — bitrate escolhido para não desperdiçar espaço acima da qualidade real da fonte.";
    const cases: [Partial<YoutubeQualityInfo>, string][] = [
      [{ source_codec: "mp4a.40.2", source_bitrate_kbps: 129 }, "AAC ~129kbps"],
      [{ source_codec: "opus", source_bitrate_kbps: 0 }, "opus (bitrate não informado pelo YouTube)"],
      [{ source_codec: null, source_bitrate_kbps: null }, "desconhecido (bitrate não informado pelo YouTube)"],
      [{ source_codec: "", source_bitrate_kbps: 160 }, "desconhecido ~160kbps"],
    ];
    for (const [over, text] of cases) {
      expect(qualityText({ ...QUALITY, planned_mp3_bitrate_kbps: 128, ...over })).toBe(`Áudio original: ${text}${tail}`);
    }
  });

  it("analyses the trimmed link and ties the analysis to that link", async () => {
    const { core } = await analysed();
    expect(core.argsOf("check_youtube_quality")).toEqual([{ url: YT }]);
    expect(screen.getByText(/^Áudio original: AAC ~129kbps\. Será gravado em MP3 192kbps/)).toBeTruthy();

    await userEvent.type(input("Link do YouTube"), "   ");
    expect(screen.queryByRole("button", { name: "Baixar" })).not.toBeNull();
    await userEvent.type(input("Link do YouTube"), "x");
    expect(screen.queryByRole("button", { name: "Baixar" })).toBeNull();
    await userEvent.type(input("Link do YouTube"), "{Backspace}");
    expect(screen.queryByRole("button", { name: "Baixar" })).not.toBeNull();
    expect(core.argsOf("check_youtube_quality")).toHaveLength(1);
  });

  it("downloads with a progress bar, then shows the file and forgets the link", async () => {
    const download = deferred<YoutubeDownloadResult>();
    const { core } = await analysed({ download_from_youtube: () => download.promise });
    await userEvent.type(input("Link do Spotify"), SP);
    await userEvent.click(button("Baixar"));

    expect(outOfUse(button("Baixando…"))).toBe(true);
    expect(input("Link do YouTube").disabled).toBe(true);
    expect(input("Link do Spotify").disabled).toBe(true);
    expect(outOfUse(button("Carregar"))).toBe(true);
    await vi.waitFor(() => expect(core.commands()).toContain("download_from_youtube"));
    const order = core.posted.map((m) => m.cmd);
    expect(order.indexOf("plugin:event|listen")).toBeLessThan(order.indexOf("download_from_youtube"));
    expect(core.argsOf("download_from_youtube")).toEqual([{ request: { url: YT, destination_folder: DEST } }]);

    const bar = () => document.querySelector(".progress-section progress")!;
    core.emit("youtube-download-progress", { phase: "resolving_info", current: 0, total: 0 });
    expect(await screen.findByText("Buscando informações do vídeo…")).toBeTruthy();
    expect(bar().hasAttribute("value")).toBe(false);
    core.emit("youtube-download-progress", { phase: "downloading", current: 42, total: 100 });
    expect(await screen.findByText("Baixando áudio…")).toBeTruthy();
    expect([bar().getAttribute("value"), bar().getAttribute("max")]).toEqual(["42", "100"]);
    core.emit("youtube-download-progress", { phase: "converting", current: 0, total: 0 });
    expect(await screen.findByText("Convertendo para MP3…")).toBeTruthy();
    expect(bar().hasAttribute("value")).toBe(false);

    const file = `${DEST}/Maré Alta - Noite em Lisboa.mp3`;
    download.resolve({ file_path: file, title: "Noite em Lisboa", artist: "Maré Alta", mp3_bitrate_kbps: 192 });
    const banner = (await screen.findByText(/baixada em/)).closest(".results-section .banner-success")!;
    expect(banner.textContent).toBe(`"Noite em Lisboa" — Maré Alta baixada em ${file} (MP3 192kbps).`);
    expect(banner.querySelector("code")!.textContent).toBe(file);
    // The result takes the keyboard from "Baixar", which it replaced.
    expect(document.activeElement).toBe(banner.closest(".results-section"));
    expect(input("Link do YouTube").value).toBe("");
    expect(screen.queryByRole("button", { name: "Baixar" })).toBeNull();
    expect(document.querySelector(".progress-section")).toBeNull();
    expect(core.listenerCount("youtube-download-progress")).toBe(0);
    expect(outOfUse(button("Carregar"))).toBe(false);
  });

  it("keeps the link and its analysis when the download fails", async () => {
    const { core } = await analysed({
      download_from_youtube: () => {
        throw "yt-dlp falhou: HTTP Error 403";
      },
    });
    await userEvent.click(button("Baixar"));
    expect(await screen.findByText("yt-dlp falhou: HTTP Error 403")).toBeTruthy();
    expect(input("Link do YouTube").value).toBe(`  ${YT} `);
    expect(outOfUse(button("Baixar"))).toBe(false);
    expect(core.listenerCount("youtube-download-progress")).toBe(0);

    await userEvent.click(button("Analisar"));
    await screen.findByRole("button", { name: "Baixar" });
    expect(document.querySelector(".banner-error")).toBeNull();
  });
});

describe("Enter in a link field", () => {
  it("runs the field's action, and nothing while the action cannot run", async () => {
    const { core } = await opened({ check_youtube_quality: () => QUALITY, spotify_load_url: () => structuredClone(PLAYLIST) });
    await userEvent.type(input("Link do YouTube"), "   {Enter}");
    await userEvent.type(input("Link do YouTube"), `${YT}{Enter}`);
    await screen.findByRole("button", { name: "Baixar" });
    await userEvent.type(input("Link do Spotify"), `${SP}{Enter}`);
    await screen.findByText("4 faixas encontradas — marque as que quer baixar");
    expect(core.argsOf("check_youtube_quality")).toEqual([{ url: YT }]);
    expect(core.argsOf("spotify_load_url")).toEqual([{ url: SP }]);
  });
});

describe("Spotify link", () => {
  const summaries: [string, SpotifyLoadResult, string, string][] = [
    ["a track", { kind: "track", tracks: [track("a", "Noite em Lisboa", { artists: ["Maré Alta", "DJ Farol"] })] },
      '1 faixa: "Noite em Lisboa" — Maré Alta, DJ Farol', "Baixar selecionadas (1)"],
    ["a track link that lists several", { kind: "track", tracks: [track("a", "Um"), track("b", "Dois"), track("c", "Três")] },
      '1 faixa: "Um" — Maré Alta', "Baixar selecionadas (3)"],
    ["a track link that lists none", { kind: "track", tracks: [] }, '1 faixa: "" —', "Baixar selecionadas (0)"],
    ["an empty album", { kind: "album", tracks: [] }, "0 faixas encontradas — este álbum está vazio", "Baixar selecionadas (0)"],
    ["an empty playlist", { kind: "playlist", tracks: [] }, "0 faixas encontradas — esta playlist está vazia", "Baixar selecionadas (0)"],
  ];
  it.each(summaries)("sums up %s", async (_what, list, summary, label) => {
    const { core } = await opened({ spotify_load_url: () => list, download_spotify_tracks: () => [] });
    await userEvent.type(input("Link do Spotify"), ` ${SP}  `);
    await userEvent.click(button("Carregar"));
    expect(await screen.findByText(summary)).toBeTruthy();
    expect(core.argsOf("spotify_load_url")).toEqual([{ url: SP }]);
    expect(document.querySelectorAll(".track-checklist li")).toHaveLength(list.kind === "track" ? 0 : list.tracks.length);
    expect(outOfUse(button(label))).toBe(list.tracks.length === 0);
    if (list.tracks.length === 0) return;
    await userEvent.click(button(label));
    await vi.waitFor(() =>
      expect(core.argsOf("download_spotify_tracks")).toEqual([
        { request: { tracks: list.tracks, destination_folder: DEST } },
      ]),
    );
  });

  it("lists every track with its length and selects by id", async () => {
    await loadPlaylist();
    expect(screen.getByText("4 faixas encontradas — marque as que quer baixar")).toBeTruthy();
    const items = [...document.querySelectorAll(".track-checklist li")].map((li) => li.textContent);
    expect(items).toEqual([
      "Noite em Lisboa — Maré Alta (3:36)",
      "Batida do Porto — Maré Alta, DJ Farol (1:00)",
      "Noite em Lisboa — Maré Alta (3:36)",
      "Sem Fim —  (62:05)",
    ]);
    expect(checkboxes().map((c) => c.checked)).toEqual([true, true, true, true]);
    expect(button("Baixar selecionadas (3)")).toBeTruthy();

    // The track listed twice ticks and unticks as one.
    await userEvent.click(checkboxes()[2]);
    expect(checkboxes().map((c) => c.checked)).toEqual([false, true, false, true]);
    await userEvent.click(button("Nenhuma"));
    expect(checkboxes().map((c) => c.checked)).toEqual([false, false, false, false]);
    expect(outOfUse(button("Baixar selecionadas (0)"))).toBe(true);
    await userEvent.click(checkboxes()[0]);
    expect(checkboxes().map((c) => c.checked)).toEqual([true, false, true, false]);
    await userEvent.click(button("Selecionar todas"));
    expect(outOfUse(button("Baixar selecionadas (3)"))).toBe(false);
  });

  it("downloads the ticked rows in list order, follows the progress and shows one result row per track", async () => {
    const batch = deferred<ResolvedTrackResult[]>();
    const { core } = await loadPlaylist({ download_spotify_tracks: () => batch.promise });
    await userEvent.click(checkboxes()[1]);
    await userEvent.type(input("Link do YouTube"), YT);
    await userEvent.click(button("Baixar selecionadas (2)"));

    const line = () => document.querySelector(".progress-section p")!.textContent;
    const bar = () => document.querySelector(".progress-section progress")!;
    expect(line()).toBe("0 de 3");
    expect([bar().getAttribute("value"), bar().getAttribute("max")]).toEqual(["0", "3"]);
    expect(outOfUse(button("Baixando…"))).toBe(true);
    expect(outOfUse(button("Analisar"))).toBe(true);
    expect(input("Link do Spotify").disabled).toBe(true);
    await vi.waitFor(() => expect(core.commands()).toContain("download_spotify_tracks"));
    const order = core.posted.map((m) => m.cmd);
    expect(order.indexOf("plugin:event|listen")).toBeLessThan(order.indexOf("download_spotify_tracks"));
    const sent = [PLAYLIST.tracks[0], PLAYLIST.tracks[2], PLAYLIST.tracks[3]];
    expect(core.argsOf("download_spotify_tracks")).toEqual([{ request: { tracks: sent, destination_folder: DEST } }]);

    core.emit("spotify-download-progress", { completed: 1, total: 3, current_title: "Sem Fim" });
    await vi.waitFor(() => expect(line()).toBe("1 de 3 — Sem Fim"));
    expect(bar().getAttribute("value")).toBe("1");

    const fromYoutube = "Concluído (não encontrada no Soulseek; baixada do YouTube).";
    const nowhere = "Não encontrada no Soulseek nem no YouTube.";
    const result = (r: Omit<ResolvedTrackResult, "artist">): ResolvedTrackResult => ({ artist: "Maré Alta", ...r });
    batch.resolve([
      result({ title: "Noite em Lisboa", source: "soulseek", quality_label: "FLAC", file_path: `${DEST}/a.mp3`, status: "Concluído." }),
      result({ title: "Noite em Lisboa", source: "youtube", quality_label: "MP3 192kbps", file_path: `${DEST}/b.mp3`, status: fromYoutube }),
      { title: "Sem Fim", artist: "Artista desconhecido", source: "not_found", quality_label: "", file_path: null, status: nowhere },
    ]);
    const table = await screen.findByRole("table");
    const cells = (row: Element) => [...row.children].map((cell) => cell.textContent);
    expect(cells(table.querySelector("thead tr")!)).toEqual(["Título", "Artista", "Origem", "Qualidade", "Status"]);
    expect([...table.querySelectorAll("tbody tr")].map(cells)).toEqual([
      ["Noite em Lisboa", "Maré Alta", "Soulseek", "FLAC", "Concluído."],
      ["Noite em Lisboa", "Maré Alta", "YouTube", "MP3 192kbps", fromYoutube],
      ["Sem Fim", "Artista desconhecido", "Não encontrada", "—", nowhere],
    ]);
    expect(within(table).queryByText(`${DEST}/a.mp3`)).toBeNull();
    expect(document.activeElement).toBe(table.closest(".results-section"));
    expect(document.querySelector(".track-checklist")).toBeNull();
    expect(screen.queryByRole("button", { name: /^Baixar selecionadas/ })).toBeNull();
    expect(input("Link do Spotify").value).toBe("");
    expect(document.querySelector(".progress-section")).toBeNull();
    expect(core.listenerCount("spotify-download-progress")).toBe(0);
  });

  it("shows a track found on Soulseek whose MP3 could not be made as failed, not as a Soulseek download", async () => {
    const status = "Encontrada no Soulseek, mas não foi possível gerar o MP3: a faixa dura 10:00:00.";
    await loadPlaylist({
      download_spotify_tracks: () => [
        { title: "Noite em Lisboa", artist: "Maré Alta", source: "soulseek", quality_label: "FLAC", file_path: null, status },
        { title: "Batida do Porto", artist: "Maré Alta", source: "soulseek", quality_label: "FLAC", file_path: `${DEST}/b.mp3`, status: "Concluído." },
      ],
    });
    await userEvent.click(button("Baixar selecionadas (3)"));
    const table = await screen.findByRole("table");
    const [failed, done] = [...table.querySelectorAll("tbody tr")];
    expect([...failed.children].map((cell) => cell.textContent)).toEqual(["Noite em Lisboa", "Maré Alta", "—", "—", status]);
    expect(failed.classList.contains("result-failed")).toBe(true);
    expect([...done.children].map((cell) => cell.textContent)).toEqual(["Batida do Porto", "Maré Alta", "Soulseek", "FLAC", "Concluído."]);
    expect(done.classList.contains("result-failed")).toBe(false);
  });

  it("keeps the list and the selection when the batch fails, and clears the banner on the next load", async () => {
    await loadPlaylist({
      download_spotify_tracks: () => {
        throw "Pasta de destino não encontrada: /home/ana/Downloads";
      },
    });
    await userEvent.click(checkboxes()[3]);
    await userEvent.click(button("Baixar selecionadas (2)"));
    expect(await screen.findByText("Pasta de destino não encontrada: /home/ana/Downloads")).toBeTruthy();
    expect(checkboxes().map((c) => c.checked)).toEqual([true, true, true, false]);
    expect(outOfUse(button("Baixar selecionadas (2)"))).toBe(false);
    expect(input("Link do Spotify").value).toBe(SP);

    await userEvent.click(button("Carregar"));
    await screen.findByRole("button", { name: "Baixar selecionadas (3)" });
    expect(document.querySelector(".banner-error")).toBeNull();
  });

  it("shows a failed load's text unchanged", async () => {
    await opened({
      spotify_load_url: () => {
        throw "O servidor recusou a consulta ao Spotify (403 Forbidden).";
      },
    });
    await userEvent.type(input("Link do Spotify"), SP);
    await userEvent.click(button("Carregar"));
    expect(await screen.findByText("O servidor recusou a consulta ao Spotify (403 Forbidden).")).toBeTruthy();
    expect(outOfUse(button("Carregar"))).toBe(false);
  });
});

describe("a long playlist", () => {
  const LONG: SpotifyLoadResult = {
    kind: "playlist",
    tracks: Array.from({ length: 10_000 }, (_, i) => track(`t${i}`, `Faixa ${i}`)),
  };
  const scrolledInto = (scrolls: MockInstance<Element["scrollIntoView"]>) =>
    scrolls.mock.contexts.map((element) => (element as Element).textContent ?? "");

  it("draws a screenful of its lines and results, and brings each into view", async () => {
    giveRowsHeight(41);
    const scrolls = vi.spyOn(Element.prototype, "scrollIntoView");
    const results = LONG.tracks.map(
      (t, i): ResolvedTrackResult => ({
        title: t.title,
        artist: "Maré Alta",
        source: "youtube",
        quality_label: "MP3 192kbps",
        file_path: `${DEST}/${i}.mp3`,
        status: "Concluído.",
      }),
    );
    await loadPlaylist({ download_spotify_tracks: () => results }, LONG);
    expect(document.querySelectorAll(".track-checklist li:not(.virtual-spacer)").length).toBeLessThan(60);
    expect(screen.getByText(/^Faixa 0 —/)).toBeTruthy();
    expect(scrolledInto(scrolls).some((text) => text.includes("Baixar selecionadas (10000)"))).toBe(true);

    scrolls.mockClear();
    await userEvent.click(button("Baixar selecionadas (10000)"));
    const table = await screen.findByRole("table");
    expect(table.querySelectorAll("tbody tr:not(.virtual-spacer)").length).toBeLessThan(60);
    expect(within(table).getByText("Faixa 0")).toBeTruthy();
    expect(scrolledInto(scrolls).some((text) => text.startsWith("TítuloArtistaOrigem"))).toBe(true);
  });
});

describe("downloads screen concurrency", () => {
  it("lets an analysis run beside a load, each with its own busy label", async () => {
    const load = deferred<SpotifyLoadResult>();
    const quality = deferred<YoutubeQualityInfo>();
    await opened({ spotify_load_url: () => load.promise, check_youtube_quality: () => quality.promise });
    await userEvent.type(input("Link do Spotify"), SP);
    await userEvent.click(button("Carregar"));
    expect(outOfUse(button("Carregando…"))).toBe(true);
    expect(input("Link do Spotify").disabled).toBe(true);
    await userEvent.type(input("Link do YouTube"), YT);
    await userEvent.click(button("Analisar"));
    expect(outOfUse(button("Analisando…"))).toBe(true);
    quality.resolve(QUALITY);
    expect(await screen.findByRole("button", { name: "Baixar" })).toBeTruthy();
    expect(button("Carregando…")).toBeTruthy();
    load.resolve(structuredClone(PLAYLIST));
    expect(await screen.findByRole("button", { name: "Carregar" })).toBeTruthy();
  });

  it("ends the subscription when the screen closes mid-download", async () => {
    const batch = deferred<ResolvedTrackResult[]>();
    const { core, view } = await loadPlaylist({ download_spotify_tracks: () => batch.promise });
    await userEvent.click(button("Baixar selecionadas (3)"));
    await vi.waitFor(() => expect(core.commands()).toContain("download_spotify_tracks"));
    expect(core.listenerCount("spotify-download-progress")).toBe(1);
    view.unmount();
    expect(core.listenerCount("spotify-download-progress")).toBe(0);
    batch.resolve([]);
  });
});

it("rounds track lengths to the nearest second", () => {
  expect([215_500, 59_500, 59_499, 0, 3_600_000].map(trackLength)).toEqual(["3:36", "1:00", "0:59", "0:00", "60:00"]);
});
