import { Fragment, type Ref } from "react";
import { TableSpacer } from "../../components/VirtualSpacer";
import { useVirtualRows } from "../../components/useVirtualRows";
import type { ResolvedTrackResult } from "../../core/types";
import { TRACK_SOURCE_LABELS } from "./labels";

// One table row of one line of text.
const ROW_HEIGHT = 37;
const COLUMNS = 5;
// Up to this many rows the table draws them all: a virtual list following the
// page's scroll would take back the scroll that brings a short table into view.
const DRAWN_WHOLE = 200;

/**
 * A row without a file did not download, whatever its source says: a track
 * found on Soulseek whose MP3 could not be made has no origin to show.
 */
export function resultFailed(result: ResolvedTrackResult): boolean {
  return result.file_path === null || result.file_path === undefined;
}

function originText(result: ResolvedTrackResult): string {
  if (result.source === "not_found" || !resultFailed(result)) return TRACK_SOURCE_LABELS[result.source];
  return "—";
}

interface Props {
  results: ResolvedTrackResult[];
  ref?: Ref<HTMLElement>;
}

export function SpotifyResults({ results, ref }: Props) {
  const whole = results.length <= DRAWN_WHOLE;
  const rows = useVirtualRows<HTMLTableSectionElement>({
    count: results.length,
    estimateSize: ROW_HEIGHT,
    enabled: !whole,
  });
  const drawn = whole ? results.map((_, index) => ({ index })) : rows.items;
  return (
    <section className="results-section" ref={ref} tabIndex={-1}>
      <table className="results-table">
        <colgroup>
          <col className="col-title" />
          <col className="col-artist" />
          <col className="col-source" />
          <col className="col-quality" />
          <col className="col-status" />
        </colgroup>
        <thead>
          <tr>
            <th>Título</th>
            <th>Artista</th>
            <th>Origem</th>
            <th>Qualidade</th>
            <th>Status</th>
          </tr>
        </thead>
        <tbody ref={rows.containerRef}>
          {drawn.map(({ index }, k) => {
            const result = results[index];
            const failed = resultFailed(result);
            return (
              <Fragment key={index}>
              {!whole && <TableSpacer height={rows.spaceBefore(k)} columns={COLUMNS} />}
              <tr
                ref={whole ? undefined : rows.measure}
                data-index={index}
                className={failed ? "result-failed" : undefined}
              >
                <td>{result.title}</td>
                <td>{result.artist}</td>
                <td>{originText(result)}</td>
                <td>{(!failed && result.quality_label) || "—"}</td>
                <td>{result.status}</td>
              </tr>
              </Fragment>
            );
          })}
          {!whole && <TableSpacer height={rows.after} columns={COLUMNS} />}
        </tbody>
      </table>
    </section>
  );
}
