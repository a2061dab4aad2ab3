import { Fragment, useId, useMemo } from "react";
import { BlockSpacer } from "../../components/VirtualSpacer";
import { useVirtualRows } from "../../components/useVirtualRows";
import type { DuplicateGroup, DuplicateTrack } from "../../core/types";
import { formatDuration, formatFileSize } from "./format";
import { PreviewControls } from "./PreviewControls";
import type { AudioPreviewPlayer } from "./useAudioPreviewPlayer";

interface Selection {
  selected: ReadonlySet<string>;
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
        checked={selection.selected.has(track.path)}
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

interface Props extends Omit<Selection, "selected"> {
  groups: DuplicateGroup[];
  player: AudioPreviewPlayer;
  selected: readonly string[];
}

// A group of two copies: its heading and two track rows.
const GROUP_HEIGHT = 190;

export function DuplicateGroups({ groups, player, selected, ...rest }: Props) {
  const selectedSet = useMemo(() => new Set(selected), [selected]);
  const selection = { ...rest, selected: selectedSet };
  const rows = useVirtualRows<HTMLDivElement>({
    count: groups.length,
    estimateSize: GROUP_HEIGHT,
    getItemKey: (index) => `${index}\u0000${groups[index].artist}\u0000${groups[index].title}`,
  });
  if (groups.length === 0) return <p className="muted">Nenhuma duplicata encontrada.</p>;
  return (
    <div className="duplicate-groups" ref={rows.containerRef}>
      {rows.items.map(({ index, key }, k) => {
        const group = groups[index];
        return (
        <Fragment key={key}>
        <BlockSpacer height={rows.spaceBefore(k)} />
        <section
          className="duplicate-group"
          ref={rows.measure}
          data-index={index}
          onFocus={() => rows.onRowFocus(index)}
        >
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
        </Fragment>
        );
      })}
      <BlockSpacer height={rows.after} />
    </div>
  );
}
