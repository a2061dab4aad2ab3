import { PreviewControls } from "./PreviewControls";
import type { AudioPreviewPlayer } from "./useAudioPreviewPlayer";

/**
 * The controls of a preview whose row left the list (its group was trashed
 * while it played), kept at the foot of the view until the preview ends.
 */
export function PreviewPlayerBar({ path, player }: { path: string; player: AudioPreviewPlayer }) {
  return (
    <div className="preview-player-bar" role="group" aria-label="Prévia fora da lista">
      <div className="duplicate-track-path">{path}</div>
      <PreviewControls path={path} player={player} />
    </div>
  );
}
