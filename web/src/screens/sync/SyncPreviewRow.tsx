import type { CrateChange } from "../../core/types";
import { crateLabel } from "./changeGroups";

function TrackList({ heading, tracks }: { heading: string; tracks: string[] }) {
  if (tracks.length === 0) return null;
  return (
    <>
      <strong>{heading}</strong>
      <ul>
        {tracks.map((track, index) => (
          <li key={index}>{track}</li>
        ))}
      </ul>
    </>
  );
}

interface Props {
  change: CrateChange;
  index: number;
  expanded: boolean;
  onToggle: () => void;
  measure: (element: Element | null) => void;
  onFocus: () => void;
}

export function SyncPreviewRow({ change, index, expanded, onToggle, measure, onFocus }: Props) {
  const added = change.added_tracks.length;
  const removed = change.removed_tracks.length;
  const expandable = added > 0 || removed > 0 || change.order_changed;
  return (
    <li className="crate-row" ref={measure} data-index={index} onFocus={onFocus}>
      <button
        type="button"
        className="crate-row-header"
        disabled={!expandable}
        aria-expanded={expandable ? expanded : undefined}
        onClick={onToggle}
      >
        <span className="crate-name">{crateLabel(change)}</span>
        <span className="crate-meta">
          {added > 0 && <span className="badge badge-add">+{added}</span>}
          {removed > 0 && <span className="badge badge-remove">-{removed}</span>}
          {change.order_changed && <span className="badge badge-order">ordem</span>}
          {expandable && <span className="chevron">{expanded ? "▾" : "▸"}</span>}
        </span>
      </button>
      {expandable && expanded && (
        <div className="crate-detail">
          <TrackList heading="Músicas adicionadas" tracks={change.added_tracks} />
          <TrackList heading="Músicas removidas" tracks={change.removed_tracks} />
          {change.order_changed && <p>A ordem das músicas nesta playlist vai mudar.</p>}
        </div>
      )}
    </li>
  );
}
