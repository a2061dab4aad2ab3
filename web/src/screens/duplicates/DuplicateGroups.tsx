import { useId } from "react";
import type { DuplicateGroup, DuplicateTrack } from "../../core/types";
import { formatDuration, formatFileSize } from "./format";
import { PreviewControls } from "./PreviewControls";
import type { AudioPreviewPlayer } from "./useAudioPreviewPlayer";

interface Selection {
  selected: readonly string[];
  disabled: boolean;
  onToggle: (path: string, checked: boolean) => void;
}

function trackDetails(track: DuplicateTrack): string {
  const parts = [formatDuration(track.duration_secs), formatFileSize(track.file_size)];
  if (track.album) parts.push(track.album);
  return parts.join(" · ");
}

interface TrackRowProps {
  track: DuplicateTrack;
  selection: Selection;
  player: AudioPreviewPlayer;
}

function TrackRow({ track, selection, player }: TrackRowProps) {
  const pathId = useId();
  return (
    <li className="duplicate-track-row">
      <input
        type="checkbox"
        aria-labelledby={pathId}
        checked={selection.selected.includes(track.path)}
        disabled={selection.disabled}
        onChange={(event) => selection.onToggle(track.path, event.target.checked)}
      />
      <div className="duplicate-track-main">
        <div className="duplicate-track-info">
          <div id={pathId} className="duplicate-track-path">
            {track.path}
          </div>
          <div className="muted">{trackDetails(track)}</div>
        </div>
        <PreviewControls path={track.path} player={player} />
      </div>
    </li>
  );
}

interface Props extends Selection {
  groups: DuplicateGroup[];
  player: AudioPreviewPlayer;
}

export function DuplicateGroups({ groups, player, ...selection }: Props) {
  if (groups.length === 0) return <p className="muted">Nenhuma duplicata encontrada.</p>;
  return (
    <>
      {groups.map((group, index) => (
        <section key={`${index}\u0000${group.artist}\u0000${group.title}`} className="duplicate-group">
          <h4>
            {`${group.artist} — ${group.title}`}{" "}
            <span className="badge badge-remove">{group.tracks.length}</span>
          </h4>
          <ul className="duplicate-track-list">
            {group.tracks.map((track) => (
              <TrackRow key={track.path} track={track} selection={selection} player={player} />
            ))}
          </ul>
        </section>
      ))}
    </>
  );
}
