import { useScrollIntoView } from "./useScrollIntoView";

interface Props<T extends { reason: string }> {
  headline: string;
  items: T[];
  nameOf: (item: T) => string;
}

/** An error banner naming each thing a run could not handle, with its reason; none while there is none. */
export function ReasonsBanner<T extends { reason: string }>({ headline, items, nameOf }: Props<T>) {
  const ref = useScrollIntoView<HTMLDivElement>(items.length > 0 ? items : null);
  if (items.length === 0) return null;
  return (
    <div className="banner banner-error" ref={ref}>
      {headline}
      <ul>
        {items.map((item) => (
          <li key={nameOf(item)}>
            <code>{nameOf(item)}</code>
            {`: ${item.reason}`}
          </li>
        ))}
      </ul>
    </div>
  );
}
