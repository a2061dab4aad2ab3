import { connectStepText } from "../core/connectPhases";
import type { SoulseekConnectProgressPayload } from "../core/types";
import { useScrollIntoView } from "./useScrollIntoView";

interface Props {
  items: SoulseekConnectProgressPayload[];
  running: boolean;
}

export function ConnectProgressList({ items, running }: Props) {
  // Each new phase brings its line into sight, within the list and the screen.
  const latest = useScrollIntoView<HTMLLIElement>(items.length === 0 ? null : items.length);
  if (items.length === 0) return null;
  return (
    <ul className="track-checklist">
      {items.map((item, index) => {
        const last = index === items.length - 1;
        return (
          <li key={index} ref={last ? latest : undefined}>
            {connectStepText(item, !(running && last))}
          </li>
        );
      })}
    </ul>
  );
}
