export function RetryActions({ onRetry }: { onRetry: () => void }) {
  return (
    <section className="actions">
      <button type="button" className="primary" onClick={onRetry}>
        Tentar novamente
      </button>
    </section>
  );
}
