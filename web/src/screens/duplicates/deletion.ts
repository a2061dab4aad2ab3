import type { DeleteOutcome, DuplicatesScanResult } from "../../core/types";

/** Drops deleted files from every group and groups left with fewer than two; counts stay. */
export function trimDeleted(result: DuplicatesScanResult, outcomes: DeleteOutcome[]): DuplicatesScanResult {
  const deleted = new Set(outcomes.filter((o) => o.deleted).map((o) => o.path));
  const groups = result.groups
    .map((group) => ({ ...group, tracks: group.tracks.filter((track) => !deleted.has(track.path)) }))
    .filter((group) => group.tracks.length >= 2);
  return { ...result, groups };
}

/** The banner text for files the Trash refused, or null when every file went. */
export function refusedMessage(outcomes: DeleteOutcome[]): string | null {
  const failed = outcomes.filter((o) => !o.deleted);
  if (failed.length === 0) return null;
  const causes = failed.map((o) => o.error ?? "").join("; ");
  return `Não foi possível excluir ${failed.length} arquivo(s): ${causes}`;
}
