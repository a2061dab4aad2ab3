import type { MouseEvent } from "react";
import { formatDuration } from "./format";
import type { AudioPreviewPlayer } from "./useAudioPreviewPlayer";

function clickFraction(event: MouseEvent<HTMLDivElement>): number {
  const box = event.currentTarget.getBoundingClientRect();
  if (box.width <= 0) return 0;
  return Math.min(1, Math.max(0, (event.clientX - box.left) / box.width));
}

export function PreviewControls({ path, player }: { path: string; player: AudioPreviewPlayer }) {
  const active = player.activePath === path;
  const playing = active && !player.isPaused;
  const { currentTime, duration } = player.playback;
  return (
    <div className="preview-controls">
      <button
        type="button"
        className="preview-play-button"
        aria-label={playing ? "Pausar prévia" : "Tocar prévia"}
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
          <div className="preview-bar" onClick={(event) => player.seekTo(clickFraction(event))}>
            <div
              className="preview-bar-fill"
              style={{ width: `${duration > 0 ? (currentTime / duration) * 100 : 0}%` }}
            />
          </div>
          <span className="muted preview-time">
            {`${formatDuration(currentTime)} / ${formatDuration(duration)}`}
          </span>
        </>
      )}
    </div>
  );
}
