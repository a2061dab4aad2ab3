import type { DownloadProgressPayload, SpotifyTrack, TrackSource, YoutubeQualityInfo } from "../../core/types";

export const YOUTUBE_PHASE_LABELS: Record<DownloadProgressPayload["phase"], string> = {
  resolving_info: "Buscando informações do vídeo…",
  downloading: "Baixando áudio…",
  converting: "Convertendo para MP3…",
  done: "Concluído.",
};

export const TRACK_SOURCE_LABELS: Record<TrackSource, string> = {
  soulseek: "Soulseek",
  youtube: "YouTube",
  not_found: "Não encontrada",
};

export function codecLabel(codec: string | null | undefined): string {
  if (!codec) return "desconhecido";
  return codec.startsWith("mp4a") ? "AAC" : codec;
}

export function qualityText(quality: YoutubeQualityInfo): string {
  const bitrate = quality.source_bitrate_kbps
    ? ` ~${quality.source_bitrate_kbps}kbps`
    : " (bitrate não informado pelo YouTube)";
  return (
    `Áudio original: ${codecLabel(quality.source_codec)}${bitrate}. ` +
    `Será gravado em MP3 ${quality.planned_mp3_bitrate_kbps}kbps — bitrate escolhido para não ` +
    "desperdiçar espaço acima da qualidade real da fonte."
  );
}

/** Rounded to the nearest second; minutes are not wrapped at 60. */
export function trackLength(durationMs: number): string {
  const seconds = Math.round(durationMs / 1000);
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, "0")}`;
}

export function artistsText(track: SpotifyTrack | undefined): string {
  return track ? track.artists.join(", ") : "";
}
