/** A progress bar with its line of text; without a count the bar is indeterminate. */
export function ProgressSection({ count, text }: { count?: { done: number; total: number }; text: string }) {
  return (
    <section className="progress-section">
      {count === undefined ? <progress /> : <progress value={count.done} max={Math.max(count.total, 1)} />}
      <p className="muted">{text}</p>
    </section>
  );
}
