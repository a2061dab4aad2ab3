export function ErrorBanner({ error }: { error: string | null }) {
  if (error === null) return null;
  return <div className="banner banner-error">{error}</div>;
}
