import type { ResolvedTrackResult } from "../../core/types";
import { TRACK_SOURCE_LABELS } from "./labels";

export function SpotifyResults({ results }: { results: ResolvedTrackResult[] }) {
  return (
    <section className="results-section">
      <table className="results-table">
        <thead>
          <tr>
            <th>Título</th>
            <th>Artista</th>
            <th>Origem</th>
            <th>Qualidade</th>
            <th>Status</th>
          </tr>
        </thead>
        <tbody>
          {results.map((result, index) => (
            <tr key={index}>
              <td>{result.title}</td>
              <td>{result.artist}</td>
              <td>{TRACK_SOURCE_LABELS[result.source]}</td>
              <td>{result.quality_label || "—"}</td>
              <td>{result.status}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </section>
  );
}
