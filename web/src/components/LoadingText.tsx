export function LoadingText() {
  return <p className="muted">Carregando…</p>;
}
