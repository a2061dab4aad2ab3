import type { CrateChange, CrateChangeKind } from "../../core/types";

export const CHANGE_GROUPS: { kind: CrateChangeKind; heading: string }[] = [
  { kind: "new", heading: "Playlists novas" },
  { kind: "updated", heading: "Playlists alteradas" },
  { kind: "adopted_existing", heading: "Playlists existentes a adotar" },
  { kind: "removed", heading: "Playlists removidas" },
  { kind: "unchanged", heading: "Sem alterações" },
];

export interface ChangeGroup {
  kind: CrateChangeKind;
  heading: string;
  changes: CrateChange[];
}

/** Groups in table order, rows in plan order; empty groups are left out. */
export function groupChanges(changes: CrateChange[]): ChangeGroup[] {
  return CHANGE_GROUPS.map(({ kind, heading }) => ({
    kind,
    heading,
    changes: changes.filter((change) => change.kind === kind),
  })).filter((group) => group.changes.length > 0);
}

export function crateLabel(change: CrateChange): string {
  return change.source_path.length > 0 ? change.source_path.join(" › ") : change.file_name;
}
