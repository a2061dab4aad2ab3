import type { CrateChange } from "../../core/types";
import { groupChanges } from "./changeGroups";
import { SyncPreviewRow } from "./SyncPreviewRow";

export function SyncPreviewList({ changes }: { changes: CrateChange[] }) {
  if (changes.length === 0) return <p className="muted">Nenhuma alteração encontrada.</p>;
  return (
    <div className="changes-list">
      {groupChanges(changes).map((group) => (
        <section key={group.kind} className="change-group">
          <h4>
            {group.heading} <span className="muted">({group.changes.length})</span>
          </h4>
          <ul>
            {group.changes.map((change) => (
              <SyncPreviewRow key={change.file_name} change={change} />
            ))}
          </ul>
        </section>
      ))}
    </div>
  );
}
