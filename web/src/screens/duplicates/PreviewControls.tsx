import type { KeyboardEvent, MouseEvent } from "react";
import { formatDuration } from "./format";
import type { AudioPreviewPlayer } from "./useAudioPreviewPlayer";

/** How far one arrow key moves the preview. */
export const SEEK_STEP_SECONDS = 5;

/**
 * How far Page Up / Page Down move it: a tenth of the length, so ten presses
 * cross a 4-hour file as they cross a song; never less than an arrow's step.
 */
export function pageStepSeconds(duration: number): number {
  return Math.max(SEEK_STEP_SECONDS, duration / 10);
}

/**
 * Where End goes: the last seconds, still playing. A seek to the very end
 * ends the element, and WebKit then leaves every later seek unfinished.
 */
export const END_LEAD_SECONDS = 5;

function clickFraction(event: MouseEvent<HTMLDivElement>): number {
  const box = event.currentTarget.getBoundingClientRect();
  if (box.width <= 0) return 0;
  return Math.min(1, Math.max(0, (event.clientX - box.left) / box.width));
}

// Every key the slider answers is kept from the page, which would scroll
// (Space, the arrows, Page Up/Down, Home, End) and take the slider out of sight.
function SeekBar({ path, player }: { path: string; player: AudioPreviewPlayer }) {
  const { currentTime, duration } = player.playback;
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    const page = pageStepSeconds(duration);
    const step: Record<string, number> = {
      ArrowLeft: -SEEK_STEP_SECONDS,
      ArrowDown: -SEEK_STEP_SECONDS,
      ArrowRight: SEEK_STEP_SECONDS,
      ArrowUp: SEEK_STEP_SECONDS,
      PageDown: -page,
      PageUp: page,
    };
    if (event.key in step) player.seekBy(step[event.key]);
    else if (event.key === "Home") player.seekToTime(0);
    else if (event.key === "End") player.seekToTime(Math.max(0, duration - END_LEAD_SECONDS));
    // Space plays or pauses, once per press however long it is held.
    else if (event.key === " ") {
      if (!event.repeat) player.toggle(path);
    } else return;
    event.preventDefault();
  };
  return (
    <div
      className="preview-bar"
      role="slider"
      tabIndex={0}
      aria-label="Posição da prévia"
      aria-valuemin={0}
      aria-valuemax={Math.floor(duration)}
      aria-valuenow={Math.floor(Math.min(currentTime, duration))}
      aria-valuetext={`${formatDuration(currentTime)} de ${formatDuration(duration)}`}
      onClick={(event) => player.seekTo(clickFraction(event))}
      onKeyDown={onKeyDown}
    >
      <div
        className="preview-bar-fill"
        style={{ width: `${duration > 0 ? (currentTime / duration) * 100 : 0}%` }}
      />
    </div>
  );
}

export function PreviewControls({ path, player }: { path: string; player: AudioPreviewPlayer }) {
  const active = player.activePath === path;
  const playing = active && !player.isPaused;
  const loading = active && player.isLoading;
  const failed = active && player.failedPath === path;
  const { currentTime, duration } = player.playback;
  return (
    <div className="preview-controls">
      <button
        type="button"
        className="preview-play-button"
        aria-label={playing ? "Pausar prévia" : "Tocar prévia"}
        aria-busy={loading}
        onClick={(event) => {
          event.preventDefault();
          event.stopPropagation();
          player.toggle(path);
        }}
      >
        {playing ? "⏸" : "▶"}
      </button>
      {active && (
        <>
          <SeekBar path={path} player={player} />
          <span className="muted preview-time">
            {`${formatDuration(currentTime)} / ${formatDuration(duration)}`}
          </span>
          <span className={failed ? "preview-failed" : "muted preview-loading"} role="status">
            {failed ? "Não foi possível tocar este arquivo." : loading ? "Carregando…" : ""}
          </span>
        </>
      )}
    </div>
  );
}
