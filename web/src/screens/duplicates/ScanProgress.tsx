import { ProgressSection } from "../../components/ProgressSection";
import type { DuplicatesProgressPayload } from "../../core/types";

function progressLine(progress: DuplicatesProgressPayload | null): string {
  if (progress === null) return "Iniciando…";
  if (progress.phase === "discovering")
    return `Procurando arquivos de áudio… ${progress.current} encontrado(s)`;
  return `${progress.current}/${progress.total} — ${progress.file_name ?? ""}`;
}

export function ScanProgress({ progress }: { progress: DuplicatesProgressPayload | null }) {
  const count =
    progress?.phase === "reading_tags" ? { done: progress.current, total: progress.total } : undefined;
  return <ProgressSection count={count} text={progressLine(progress)} />;
}
