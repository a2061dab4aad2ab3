import { useEffect, useState } from "react";
import { CheckboxRow } from "../../components/CheckboxRow";
import { ErrorBanner } from "../../components/ErrorBanner";
import { FolderField } from "../../components/FolderField";
import { MainScreen } from "../../components/MainScreen";
import { ProgressSection } from "../../components/ProgressSection";
import { useProgressSlot } from "../../components/useProgressSlot";
import { errorText } from "../../core/client";
import { syncRequest } from "../../core/syncRequest";
import {
  getConfig,
  onSyncProgress,
  previewSync,
  runSync,
  saveConfig,
  withProgress,
} from "../../core/commands";
import type {
  AppConfig,
  SyncPlan,
  SyncProgressPayload,
  SyncSummary,
} from "../../core/types";
import { listedPlan } from "./listedPlan";
import { PlanResults, SummaryResults } from "./SyncResults";
import { ActionButton } from "../../components/ActionButton";

interface Props {
  onOpenSettings: () => void;
}

export function SyncScreen({ onOpenSettings }: Props) {
  const [settings, setSettings] = useState<AppConfig | null>(null);
  const [sortFlag, setSortFlag] = useState(true);
  const [busy, setBusy] = useState<"preview" | "sync" | null>(null);
  const [error, setError] = useState<string | null>(null);
  // Each preview gets fresh rows, all collapsed: `run` keys the list.
  const [shownPlan, setShownPlan] = useState<{ plan: SyncPlan; run: number } | null>(null);
  const [summary, setSummary] = useState<SyncSummary | null>(null);
  const [progress, setProgress] = useState<SyncProgressPayload | null>(null);
  const slot = useProgressSlot();

  useEffect(() => {
    let current = true;
    getConfig().then(
      (config) => {
        if (!current) return;
        setSettings(config);
        setSortFlag(config.sort_alphabetically);
      },
      () => {
        // The screen stays without its settings.
      },
    );
    return () => {
      current = false;
    };
  }, []);

  const musicPath = settings?.music_library_path || null;
  const seratoPath = settings?.serato_library_path || null;
  const request = syncRequest(settings, sortFlag);

  function changeSortFlag(checked: boolean) {
    setSortFlag(checked);
    if (settings === null) return;
    saveConfig({ ...settings, sort_alphabetically: checked }).catch((reason) =>
      setError(errorText(reason)),
    );
  }

  async function preview() {
    if (request === null) return;
    setError(null);
    setSummary(null);
    setBusy("preview");
    try {
      const plan = listedPlan(await previewSync(request));
      setShownPlan((shown) => ({ plan, run: (shown?.run ?? 0) + 1 }));
    } catch (reason) {
      setError(errorText(reason));
    } finally {
      setBusy(null);
    }
  }

  async function sync() {
    if (request === null) return;
    setError(null);
    setSummary(null);
    setShownPlan(null);
    setProgress(null);
    setBusy("sync");
    try {
      setSummary(await withProgress(onSyncProgress, setProgress, () => runSync(request), slot));
    } catch (reason) {
      setError(errorText(reason));
    } finally {
      setProgress(null);
      setBusy(null);
    }
  }

  const ready = request !== null && busy === null;
  return (
    <MainScreen title="Sincronizar músicas">
      <section className="form-section">
        <FolderField label="Pasta das músicas" path={musicPath} />
        <FolderField label="Pasta do Serato (_Serato_)" path={seratoPath} />
        <CheckboxRow checked={sortFlag} onChange={changeSortFlag}>
          Organizar playlists em ordem alfabética
        </CheckboxRow>
        {settings !== null && request === null && (
          <div className="banner">
            <p>Configure a pasta de músicas e a pasta do Serato antes de sincronizar.</p>
            <button type="button" className="primary" onClick={onOpenSettings}>
              Ir para Configurações
            </button>
          </div>
        )}
      </section>
      <section className="actions">
        <ActionButton disabled={!ready} onClick={preview}>
          {busy === "preview" ? "Analisando…" : "Preview"}
        </ActionButton>
        <ActionButton className="primary" disabled={!ready} onClick={sync}>
          {busy === "sync" ? "Sincronizando…" : "Sincronizar com o Serato"}
        </ActionButton>
      </section>
      <ErrorBanner error={error} />
      {busy === "sync" && progress !== null && (
        <ProgressSection count={{ done: progress.current, total: progress.total }} text={progress.message} />
      )}
      {shownPlan !== null && summary === null && (
        <PlanResults key={shownPlan.run} plan={shownPlan.plan} />
      )}
      {summary !== null && <SummaryResults summary={summary} />}
    </MainScreen>
  );
}
