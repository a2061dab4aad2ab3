import { useScrollIntoView } from "./useScrollIntoView";

/** A progress bar with its line of text; without a count the bar is indeterminate. */
export function ProgressSection({ count, text }: { count?: { done: number; total: number }; text: string }) {
  const ref = useScrollIntoView<HTMLElement>(true);
  return (
    <section className="progress-section" ref={ref}>
      {count === undefined ? <progress /> : <progress value={count.done} max={Math.max(count.total, 1)} />}
      <p className="muted">{text}</p>
    </section>
  );
}
