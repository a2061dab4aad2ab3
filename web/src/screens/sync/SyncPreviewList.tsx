import { Fragment, useState } from "react";
import { ListSpacer } from "../../components/VirtualSpacer";
import { useVirtualRows } from "../../components/useVirtualRows";
import type { CrateChange } from "../../core/types";
import { groupChanges } from "./changeGroups";
import { SyncPreviewRow } from "./SyncPreviewRow";

// A collapsed row: its header button and the list's border.
const ROW_HEIGHT = 45;

interface GroupProps {
  changes: CrateChange[];
  expanded: ReadonlySet<string>;
  onToggle: (fileName: string) => void;
}

function GroupRows({ changes, expanded, onToggle }: GroupProps) {
  const rows = useVirtualRows<HTMLUListElement>({
    count: changes.length,
    estimateSize: ROW_HEIGHT,
    getItemKey: (index) => changes[index].file_name,
  });
  return (
    <ul ref={rows.containerRef}>
      {rows.items.map((item, k) => {
        const change = changes[item.index];
        return (
          <Fragment key={item.key}>
          <ListSpacer height={rows.spaceBefore(k)} />
          <SyncPreviewRow
            change={change}
            index={item.index}
            expanded={expanded.has(change.file_name)}
            onToggle={() => onToggle(change.file_name)}
            measure={rows.measure}
            onFocus={() => rows.onRowFocus(item.index)}
          />
          </Fragment>
        );
      })}
      <ListSpacer height={rows.after} />
    </ul>
  );
}

export function SyncPreviewList({ changes }: { changes: CrateChange[] }) {
  // Held here, not in the rows: a row scrolled out of sight and back stays open.
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(new Set());
  if (changes.length === 0) return <p className="muted">Nenhuma alteração encontrada.</p>;

  function toggle(fileName: string) {
    setExpanded((open) => {
      const next = new Set(open);
      if (!next.delete(fileName)) next.add(fileName);
      return next;
    });
  }

  return (
    <div className="changes-list">
      {groupChanges(changes).map((group) => (
        <section key={group.kind} className="change-group">
          <h4>
            {group.heading} <span className="muted">({group.changes.length})</span>
          </h4>
          <GroupRows changes={group.changes} expanded={expanded} onToggle={toggle} />
        </section>
      ))}
    </div>
  );
}
