import { Fragment } from "react";
import { ListSpacer } from "../../components/VirtualSpacer";
import { useVirtualRows } from "../../components/useVirtualRows";
import type { SpotifyLoadResult, SpotifyTrack } from "../../core/types";
import { artistsText, trackLength } from "./labels";

interface Props {
  list: SpotifyLoadResult;
  selection: ReadonlySet<string>;
  onSelectionChange: (selection: Set<string>) => void;
}

// One checklist line: padding, a line of text and the border.
const LINE_HEIGHT = 41;

interface ChecklistProps {
  tracks: SpotifyTrack[];
  selection: ReadonlySet<string>;
  onToggle: (id: string, checked: boolean) => void;
}

/** Scrolls in its own box; only the lines in sight are drawn. */
function TrackChecklist({ tracks, selection, onToggle }: ChecklistProps) {
  const rows = useVirtualRows<HTMLUListElement>({
    count: tracks.length,
    estimateSize: LINE_HEIGHT,
    scroller: "own",
  });
  return (
    <ul className="track-checklist" ref={rows.containerRef}>
      {rows.items.map(({ index }, k) => {
        const track = tracks[index];
        return (
          // A playlist may list one track twice: the position keys the row.
          <Fragment key={index}>
          <ListSpacer height={rows.spaceBefore(k)} />
          <li ref={rows.measure} data-index={index} onFocus={() => rows.onRowFocus(index)}>
            <label>
              <input
                type="checkbox"
                checked={selection.has(track.id)}
                onChange={(event) => onToggle(track.id, event.target.checked)}
              />
              <span>{`${track.title} — ${artistsText(track)} (${trackLength(track.duration_ms)})`}</span>
            </label>
          </li>
          </Fragment>
        );
      })}
      <ListSpacer height={rows.after} />
    </ul>
  );
}

// An empty list has nothing to tick: the line says it is empty instead.
function countNote(list: SpotifyLoadResult): string {
  if (list.tracks.length > 0) return "marque as que quer baixar";
  return list.kind === "album" ? "este álbum está vazio" : "esta playlist está vazia";
}

/** The loaded link's tracks: one summary line for a track link, a checklist otherwise. */
export function SpotifyTrackList({ list, selection, onSelectionChange }: Props) {
  if (list.kind === "track") {
    const first = list.tracks[0];
    return <p className="muted">{`1 faixa: "${first?.title ?? ""}" — ${artistsText(first)}`}</p>;
  }

  function toggle(id: string, checked: boolean) {
    const next = new Set(selection);
    if (checked) next.add(id);
    else next.delete(id);
    onSelectionChange(next);
  }

  return (
    <>
      <div className="path-row">
        <span className="path-value path-value-text">{`${list.tracks.length} faixas encontradas — ${countNote(list)}`}</span>
        <button type="button" onClick={() => onSelectionChange(new Set(list.tracks.map((t) => t.id)))}>
          Selecionar todas
        </button>
        <button type="button" onClick={() => onSelectionChange(new Set())}>
          Nenhuma
        </button>
      </div>
      <TrackChecklist tracks={list.tracks} selection={selection} onToggle={toggle} />
    </>
  );
}
