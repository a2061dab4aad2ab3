import { CONNECT_PHASE_LABELS } from "../core/connectPhases";
import type { SoulseekConnectProgressPayload } from "../core/types";

interface Props {
  items: SoulseekConnectProgressPayload[];
  running: boolean;
}

export function ConnectProgressList({ items, running }: Props) {
  if (items.length === 0) return null;
  return (
    <ul className="track-checklist">
      {items.map((item, index) => {
        const marker = running && index === items.length - 1 ? "…" : "✓";
        const label = CONNECT_PHASE_LABELS[item.phase] ?? item.phase;
        return <li key={index}>{`${marker} ${label} — ${item.message}`}</li>;
      })}
    </ul>
  );
}
