import { useScrollIntoView } from "./useScrollIntoView";

export function ErrorBanner({ error }: { error: string | null }) {
  const ref = useScrollIntoView<HTMLDivElement>(error);
  if (error === null) return null;
  return (
    <div className="banner banner-error" ref={ref}>
      {error}
    </div>
  );
}
