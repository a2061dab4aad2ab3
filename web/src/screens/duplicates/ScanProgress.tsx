import type { DuplicatesProgressPayload } from "../../core/types";

function progressLine(progress: DuplicatesProgressPayload | null): string {
  if (progress === null) return "Iniciando…";
  if (progress.phase === "discovering")
    return `Procurando arquivos de áudio… ${progress.current} encontrado(s)`;
  return `${progress.current}/${progress.total} — ${progress.file_name ?? ""}`;
}

export function ScanProgress({ progress }: { progress: DuplicatesProgressPayload | null }) {
  const counting = progress?.phase === "reading_tags";
  return (
    <section className="progress-section">
      {counting ? <progress value={progress.current} max={Math.max(progress.total, 1)} /> : <progress />}
      <p className="muted">{progressLine(progress)}</p>
    </section>
  );
}
