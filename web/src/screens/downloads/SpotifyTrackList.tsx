import type { SpotifyLoadResult } from "../../core/types";
import { artistsText, trackLength } from "./labels";

interface Props {
  list: SpotifyLoadResult;
  selection: ReadonlySet<string>;
  onSelectionChange: (selection: Set<string>) => void;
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
        <span className="path-value path-value-text">{`${list.tracks.length} faixas encontradas — marque as que quer baixar`}</span>
        <button type="button" onClick={() => onSelectionChange(new Set(list.tracks.map((t) => t.id)))}>
          Selecionar todas
        </button>
        <button type="button" onClick={() => onSelectionChange(new Set())}>
          Nenhuma
        </button>
      </div>
      <ul className="track-checklist">
        {list.tracks.map((track, index) => (
          // A playlist may list one track twice: the position keys the row.
          <li key={index}>
            <label>
              <input
                type="checkbox"
                checked={selection.has(track.id)}
                onChange={(event) => toggle(track.id, event.target.checked)}
              />
              <span>{`${track.title} — ${artistsText(track)} (${trackLength(track.duration_ms)})`}</span>
            </label>
          </li>
        ))}
      </ul>
    </>
  );
}
