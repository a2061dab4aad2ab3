import { useEffect, useState } from "react";
import { ErrorBanner } from "../../components/ErrorBanner";
import { FolderField } from "../../components/FolderField";
import { MainScreen } from "../../components/MainScreen";
import { ProgressSection } from "../../components/ProgressSection";
import { SuccessBanner } from "../../components/SuccessBanner";
import { useProgressSlot } from "../../components/useProgressSlot";
import { useScrollIntoView } from "../../components/useScrollIntoView";
import { useTakeFallenFocus } from "../../components/useTakeFallenFocus";
import { errorText } from "../../core/client";
import {
  checkYoutubeQuality,
  downloadFromYoutube,
  downloadSpotifyTracks,
  getConfig,
  onSpotifyDownloadProgress,
  onYoutubeDownloadProgress,
  spotifyLoadUrl,
  withProgress,
} from "../../core/commands";
import type {
  AppConfig,
  DownloadProgressPayload,
  ResolvedTrackResult,
  SpotifyDownloadProgressPayload,
  SpotifyLoadResult,
  YoutubeDownloadResult,
  YoutubeQualityInfo,
} from "../../core/types";
import { qualityText, YOUTUBE_PHASE_LABELS } from "./labels";
import { LinkField } from "./LinkField";
import { SpotifyResults } from "./SpotifyResults";
import { SpotifyTrackList } from "./SpotifyTrackList";
import { ActionButton } from "../../components/ActionButton";

interface Props {
  onOpenSettings: () => void;
}

type ActiveDownload = "youtube" | "spotify" | null;

// Until a track has finished there is no title to follow the count.
function batchProgressText({ completed, total, current_title }: SpotifyDownloadProgressPayload): string {
  const count = `${completed} de ${total}`;
  return current_title ? `${count} — ${current_title}` : count;
}

function YoutubeProgress({ progress }: { progress: DownloadProgressPayload }) {
  return (
    <ProgressSection
      count={progress.phase === "downloading" ? { done: progress.current, total: progress.total } : undefined}
      text={YOUTUBE_PHASE_LABELS[progress.phase]}
    />
  );
}

// Drawn in place of "Baixar", whose keyboard place it takes.
function YoutubeResult({ result }: { result: YoutubeDownloadResult }) {
  const shown = useScrollIntoView<HTMLElement>(result);
  useTakeFallenFocus(shown, result);
  return (
    <section className="results-section" ref={shown} tabIndex={-1}>
      <SuccessBanner>
        {`"${result.title}"`}
        {result.artist && ` — ${result.artist}`}
        {" baixada em "}
        <code>{result.file_path}</code>
        {` (MP3 ${result.mp3_bitrate_kbps}kbps).`}
      </SuccessBanner>
    </section>
  );
}

export function DownloadsScreen({ onOpenSettings }: Props) {
  const [settings, setSettings] = useState<AppConfig | null>(null);
  const [active, setActive] = useState<ActiveDownload>(null);
  const [error, setError] = useState<string | null>(null);

  const [youtubeLink, setYoutubeLink] = useState("");
  const [analysing, setAnalysing] = useState(false);
  const [quality, setQuality] = useState<YoutubeQualityInfo | null>(null);
  const [analysedLink, setAnalysedLink] = useState<string | null>(null);
  const [youtubeProgress, setYoutubeProgress] = useState<DownloadProgressPayload | null>(null);
  const [youtubeResult, setYoutubeResult] = useState<YoutubeDownloadResult | null>(null);

  const [spotifyLink, setSpotifyLink] = useState("");
  const [loading, setLoading] = useState(false);
  const [trackList, setTrackList] = useState<SpotifyLoadResult | null>(null);
  const [selection, setSelection] = useState<ReadonlySet<string>>(new Set());
  const [spotifyProgress, setSpotifyProgress] = useState<SpotifyDownloadProgressPayload | null>(null);
  const [spotifyResults, setSpotifyResults] = useState<ResolvedTrackResult[] | null>(null);

  const slot = useProgressSlot();

  useEffect(() => {
    let current = true;
    getConfig().then(
      (config) => {
        if (current) setSettings(config);
      },
      () => {
        // The screen stays without its settings.
      },
    );
    return () => {
      current = false;
    };
  }, []);

  const loaded = settings !== null;
  const destination = settings?.download_destination_path || null;
  const canStart = loaded && destination !== null && active === null;
  const youtubeTrimmed = youtubeLink.trim();
  const spotifyTrimmed = spotifyLink.trim();
  const analysisCurrent = quality !== null && analysedLink === youtubeTrimmed;
  const qualityOffer = useScrollIntoView<HTMLDivElement>(analysisCurrent ? quality : null);
  // What "Carregar" and a batch bring up lands below the link field.
  const loadedList = useScrollIntoView<HTMLDivElement>(trackList);
  const batchResults = useScrollIntoView<HTMLElement>(spotifyResults);
  // The table comes in place of the list and its button.
  useTakeFallenFocus(batchResults, spotifyResults);

  async function analyse() {
    if (youtubeTrimmed === "") return;
    setError(null);
    setYoutubeResult(null);
    setQuality(null);
    setAnalysing(true);
    try {
      const info = await checkYoutubeQuality(youtubeTrimmed);
      setQuality(info);
      setAnalysedLink(youtubeTrimmed);
    } catch (reason) {
      setError(errorText(reason));
    } finally {
      setAnalysing(false);
    }
  }

  async function downloadYoutube() {
    if (destination === null || youtubeTrimmed === "" || !analysisCurrent) return;
    setError(null);
    setYoutubeResult(null);
    setYoutubeProgress(null);
    setActive("youtube");
    try {
      const result = await withProgress(
        onYoutubeDownloadProgress,
        setYoutubeProgress,
        () => downloadFromYoutube({ url: youtubeTrimmed, destination_folder: destination }),
        slot,
      );
      setYoutubeResult(result);
      setYoutubeLink("");
      setQuality(null);
      setAnalysedLink(null);
    } catch (reason) {
      setError(errorText(reason));
    } finally {
      setYoutubeProgress(null);
      setActive(null);
    }
  }

  async function load() {
    if (spotifyTrimmed === "") return;
    setError(null);
    setSpotifyResults(null);
    setTrackList(null);
    setLoading(true);
    try {
      const list = await spotifyLoadUrl(spotifyTrimmed);
      setTrackList(list);
      setSelection(new Set(list.tracks.map((track) => track.id)));
    } catch (reason) {
      setError(errorText(reason));
    } finally {
      setLoading(false);
    }
  }

  async function downloadSelected() {
    if (destination === null || trackList === null) return;
    // A track listed twice is sent twice: selection is by id, sending by row.
    const tracks = trackList.tracks.filter((track) => selection.has(track.id));
    if (tracks.length === 0) return;
    setError(null);
    setSpotifyResults(null);
    setSpotifyProgress({ completed: 0, total: tracks.length, current_title: "" });
    setActive("spotify");
    try {
      const results = await withProgress(
        onSpotifyDownloadProgress,
        setSpotifyProgress,
        () => downloadSpotifyTracks({ tracks, destination_folder: destination }),
        slot,
      );
      setSpotifyResults(results);
      setTrackList(null);
      setSpotifyLink("");
    } catch (reason) {
      setError(errorText(reason));
    } finally {
      setSpotifyProgress(null);
      setActive(null);
    }
  }

  return (
    <MainScreen title="Baixar músicas">
      <section className="form-section">
        <FolderField label="Pasta de destino" path={destination} />
        {loaded && destination === null ? (
          <div className="banner">
            <p>Configure a pasta de destino dos downloads antes de continuar.</p>
            <button type="button" className="primary" onClick={onOpenSettings}>
              Ir para Configurações
            </button>
          </div>
        ) : (
          <>
            <LinkField
              label="Link do YouTube"
              value={youtubeLink}
              placeholder="https://www.youtube.com/watch?v=…"
              inputDisabled={active !== null || analysing}
              action={analysing ? "Analisando…" : "Analisar"}
              actionDisabled={!canStart || youtubeTrimmed === "" || analysing}
              onChange={setYoutubeLink}
              onAction={analyse}
            />
            {analysisCurrent && (
              <div className="banner" ref={qualityOffer}>
                <p>{qualityText(quality)}</p>
                <ActionButton
                  className="primary"
                  disabled={!canStart}
                  onClick={downloadYoutube}
                >
                  {active === "youtube" ? "Baixando…" : "Baixar"}
                </ActionButton>
              </div>
            )}
            {active === "youtube" && youtubeProgress !== null && (
              <YoutubeProgress progress={youtubeProgress} />
            )}
            {youtubeResult !== null && <YoutubeResult result={youtubeResult} />}
          </>
        )}
      </section>

      <section className="form-section">
        <h3>Spotify (via Soulseek, com fallback para o YouTube)</h3>
        <p className="muted">
          Cole um link de faixa, álbum ou playlist do Spotify. Se o Soulseek estiver configurado, o
          Orvale busca cada música lá primeiro; senão (ou se não encontrar uma versão compatível),
          baixa do YouTube. A origem e a qualidade de cada faixa aparecem no resultado.
        </p>
        <LinkField
          label="Link do Spotify"
          value={spotifyLink}
          placeholder="open.spotify.com/track|album|playlist/…"
          inputDisabled={active !== null || loading}
          action={loading ? "Carregando…" : "Carregar"}
          actionDisabled={!canStart || spotifyTrimmed === "" || loading}
          onChange={setSpotifyLink}
          onAction={load}
        />
        {trackList !== null && (
          <div className="field" ref={loadedList}>
            <SpotifyTrackList list={trackList} selection={selection} onSelectionChange={setSelection} />
            <ActionButton
              className="primary"
              disabled={!canStart || selection.size === 0}
              onClick={downloadSelected}
            >
              {active === "spotify" ? "Baixando…" : `Baixar selecionadas (${selection.size})`}
            </ActionButton>
          </div>
        )}
        {active === "spotify" && spotifyProgress !== null && (
          <ProgressSection
            count={{ done: spotifyProgress.completed, total: spotifyProgress.total }}
            text={batchProgressText(spotifyProgress)}
          />
        )}
        {spotifyResults !== null && <SpotifyResults results={spotifyResults} ref={batchResults} />}
      </section>

      <ErrorBanner error={error} />
    </MainScreen>
  );
}
