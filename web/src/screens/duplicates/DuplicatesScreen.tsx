import { type Ref, useLayoutEffect, useMemo, useRef, useState } from "react";
import { ErrorBanner } from "../../components/ErrorBanner";
import { FolderField } from "../../components/FolderField";
import { MainScreen } from "../../components/MainScreen";
import { useProgressSlot } from "../../components/useProgressSlot";
import { errorText } from "../../core/client";
import {
  deleteDuplicateTracks,
  onDuplicatesScanProgress,
  pickDuplicatesFolder,
  scanDuplicates,
  withProgress,
} from "../../core/commands";
import type { DuplicatesProgressPayload, DuplicatesScanResult } from "../../core/types";
import { refusedMessage, trimDeleted } from "./deletion";
import { DuplicateGroups } from "./DuplicateGroups";
import { PreviewPlayerBar } from "./PreviewPlayerBar";
import { ScanProgress } from "./ScanProgress";
import { useAudioPreviewPlayer } from "./useAudioPreviewPlayer";
import { ActionButton } from "../../components/ActionButton";

// Focusable from code: it takes the keyboard when the delete bar goes with the last group.
function ResultSummary({ result, ref }: { result: DuplicatesScanResult; ref: Ref<HTMLParagraphElement> }) {
  const untagged = result.untagged_count;
  const unreadable = result.unreadable_folder_count ?? 0;
  return (
    <>
      <p className="muted" ref={ref} tabIndex={-1}>
        {`${result.total_scanned} arquivo(s) analisado(s), ${result.groups.length} grupo(s) de duplicatas encontrado(s).`}
        {untagged > 0 &&
          ` ${untagged} arquivo(s) sem metadados de artista/título foram ignorados na comparação.`}
      </p>
      {unreadable > 0 && (
        <div className="banner banner-error">
          {`${unreadable} pasta(s) não puderam ser lidas; arquivos nelas podem ter ficado fora da busca.`}
        </div>
      )}
    </>
  );
}

// A new label is a new node: WebKit loses the repaint of text changed in place
// inside a stuck sticky bar, and the old label stays on the screen.
function DeleteLabel({ text }: { text: string }) {
  return <span key={text}>{text}</span>;
}

export function DuplicatesScreen() {
  const [folder, setFolder] = useState<string | null>(null);
  const [busy, setBusy] = useState<"scanning" | "deleting" | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [progress, setProgress] = useState<DuplicatesProgressPayload | null>(null);
  const [result, setResult] = useState<DuplicatesScanResult | null>(null);
  // In the order ticked: that is the order the paths are sent in.
  const [selection, setSelection] = useState<string[]>([]);
  const player = useAudioPreviewPlayer();
  const summary = useRef<HTMLParagraphElement>(null);
  const noGroupLeft = result !== null && result.groups.length === 0;
  const listed = useMemo(
    () => new Set(result?.groups.flatMap((group) => group.tracks.map((track) => track.path)) ?? []),
    [result],
  );
  // A preview whose row went (its group trashed while it played) keeps its
  // controls on screen until it ends.
  const active = player.activePath;
  const strayPreview =
    active !== null && !listed.has(active) && !player.hasEnded && player.failedPath !== active
      ? active
      : null;
  // A delete that empties the list takes its bar, and the focus with it; so
  // does the end of a stray preview its controls.
  useLayoutEffect(() => {
    if (document.activeElement === document.body) summary.current?.focus();
  }, [noGroupLeft, strayPreview]);
  const slot = useProgressSlot();

  async function choose() {
    setError(null);
    try {
      const path = await pickDuplicatesFolder();
      if (path) setFolder(path);
    } catch (reason) {
      setError(errorText(reason));
    }
  }

  async function scan() {
    if (!folder) return;
    setError(null);
    setResult(null);
    setSelection([]);
    setProgress(null);
    setBusy("scanning");
    try {
      const scanned = await withProgress(
        onDuplicatesScanProgress,
        setProgress,
        () => scanDuplicates(folder),
        slot,
      );
      setResult(scanned);
    } catch (reason) {
      setError(errorText(reason));
    } finally {
      setProgress(null);
      setBusy(null);
    }
  }

  async function deleteSelected() {
    if (selection.length === 0) return;
    setError(null);
    setBusy("deleting");
    try {
      const outcomes = await deleteDuplicateTracks(selection);
      setResult((shown) => (shown ? trimDeleted(shown, outcomes) : shown));
      setSelection([]);
      setError(refusedMessage(outcomes));
    } catch (reason) {
      setError(errorText(reason));
    } finally {
      setBusy(null);
    }
  }

  function toggleSelected(path: string, checked: boolean) {
    setSelection((paths) => {
      const without = paths.filter((p) => p !== path);
      return checked ? [...without, path] : without;
    });
  }

  return (
    <MainScreen title="Músicas duplicadas">
      <section className="form-section">
        <FolderField
          label="Pasta para analisar"
          path={folder}
          onChoose={choose}
          disabled={busy !== null}
        />
      </section>
      <section className="actions">
        <ActionButton className="primary" disabled={!folder || busy !== null} onClick={scan}>
          {busy === "scanning" ? "Analisando…" : "Buscar duplicadas"}
        </ActionButton>
      </section>
      <ErrorBanner error={error} />
      {busy === "scanning" && <ScanProgress progress={progress} />}
      {result !== null && (
        <section className="results-section">
          <ResultSummary result={result} ref={summary} />
          <DuplicateGroups
            groups={result.groups}
            player={player}
            selected={selection}
            disabled={busy !== null}
            onToggle={toggleSelected}
          />
          {(result.groups.length > 0 || strayPreview !== null) && (
            // Sticks to the foot of the view: ticking at the top of a long list
            // leaves the button in reach.
            <section className="actions sticky-actions">
              {strayPreview !== null && <PreviewPlayerBar path={strayPreview} player={player} />}
              {result.groups.length > 0 && (
                <ActionButton
                  className="primary"
                  disabled={busy !== null || selection.length === 0}
                  onClick={deleteSelected}
                >
                  <DeleteLabel text={busy === "deleting" ? "Excluindo…" : `Excluir selecionadas (${selection.length}) para a lixeira`} />
                </ActionButton>
              )}
            </section>
          )}
        </section>
      )}
      {result === null && strayPreview !== null && (
        <section className="actions sticky-actions">
          <PreviewPlayerBar path={strayPreview} player={player} />
        </section>
      )}
      <audio ref={player.audioRef} />
    </MainScreen>
  );
}
