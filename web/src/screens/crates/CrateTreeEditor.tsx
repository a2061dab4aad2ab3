import { useEffect, useRef, useState } from "react";
import type { TreeApi } from "react-arborist";
import { ErrorBanner } from "../../components/ErrorBanner";
import { LoadingText } from "../../components/LoadingText";
import { MainScreen } from "../../components/MainScreen";
import { ProgressSection } from "../../components/ProgressSection";
import { SuccessBanner } from "../../components/SuccessBanner";
import { UnreadableFolders } from "../../components/UnreadableFolders";
import { useProgressSlot } from "../../components/useProgressSlot";
import { errorText } from "../../core/client";
import {
  applyCrateChanges,
  getConfig,
  onSyncProgress,
  previewSync,
  withProgress,
} from "../../core/commands";
import { syncRequest } from "../../core/syncRequest";
import type {
  AppConfig,
  SyncProgressPayload,
  SyncRequest,
  SyncSummary,
  UnreadableFolder,
} from "../../core/types";
import { buildCrateTree } from "./crateTree";
import { CrateTree, type TreePlace } from "./CrateTree";
import type { CrateTreeNode } from "./crateTree";
import { closedCratePaths, openStateFor } from "./treePlace";
import { collectMoveEdits, editsNamedIn } from "./moveOperations";
import { oneNameRefusal } from "./oneName";
import { referenceAdditions } from "./referenceAdditions";
import { trackRename } from "./trackNames";
import { moveNodes, pendingEditCount, renameNode, type TreeEdits } from "./treeEdits";
import { locateNode } from "./treeWalk";
import { ActionButton } from "../../components/ActionButton";

interface Props {
  onOpenSync: () => void;
}

const HELP =
  "Renomeie (clique duas vezes) e arraste pastas para reorganizar — arrastar uma música para outra crate não move o arquivo, só a adiciona lá como referência (ela continua na pasta original do computador e pode aparecer em várias crates ao mesmo tempo). " +
  'Nada é alterado até você clicar em "Aplicar" — "Cancelar" descarta tudo e volta como estava. ' +
  "Isso é aplicado em todas as crates que o Orvale gerencia, mas não no banco de dados interno do Serato (hot cues, análise) nem em crates criadas manualmente lá — o Serato pode pedir uma relocalização pontual para pastas/faixas movidas.";

const NO_EDITS: TreeEdits = { tree: [], changed: [], pending: [] };

export function CrateTreeEditor({ onOpenSync }: Props) {
  const [settings, setSettings] = useState<AppConfig | null>(null);
  const [loading, setLoading] = useState(false);
  const [applying, setApplying] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // The nodes a refused apply's message speaks of (empty: the batch as a
  // whole); an edit of one of them may mend it, and the message goes. None
  // for a failed reload, which no edit mends.
  const [errorAbout, setErrorAbout] = useState<string[] | null>(null);
  // Why the last rename was not taken, shown above the tree.
  const [renameRefused, setRenameRefused] = useState<string | null>(null);
  const [edits, setEdits] = useState<TreeEdits>(NO_EDITS);
  // Each loaded tree gets a fresh widget with nothing selected: every crate
  // open, except after an apply, which keeps the user's place.
  const [treeLoad, setTreeLoad] = useState<{ run: number; place?: TreePlace }>({ run: 0 });
  const treeApi = useRef<TreeApi<CrateTreeNode> | null>(null);
  const [counts, setCounts] = useState({ tracks: 0, folders: 0 });
  const [unreadable, setUnreadable] = useState<UnreadableFolder[]>([]);
  const [progress, setProgress] = useState<SyncProgressPayload | null>(null);
  const [result, setResult] = useState<SyncSummary | null>(null);
  const slot = useProgressSlot();

  const loaded = settings !== null;
  const request = syncRequest(settings);
  const pendingCount = pendingEditCount(edits);

  // `applied`: the edits an apply just made, whose place the reload keeps.
  async function reload(from: SyncRequest, applied: TreeEdits | null) {
    showError(null);
    setRenameRefused(null);
    if (!applied) setResult(null);
    setLoading(true);
    try {
      const plan = await previewSync(from);
      const tree = buildCrateTree(plan.changes, from.music_library_path);
      const place = applied ? placeIn(tree, applied, from.music_library_path) : undefined;
      setEdits({ tree, changed: [], pending: [] });
      setTreeLoad((load) => ({ run: load.run + 1, place }));
      setCounts({ tracks: plan.total_tracks_scanned, folders: plan.total_directories_scanned });
      setUnreadable(plan.unreadable_folders ?? []);
    } catch (reason) {
      showError(errorText(reason));
    } finally {
      setLoading(false);
    }
  }

  // The crates closed and the scroll of the tree on screen, carried into `tree`.
  function placeIn(tree: CrateTreeNode[], applied: TreeEdits, musicPath: string): TreePlace | undefined {
    const api = treeApi.current;
    if (!api) return undefined;
    const closed = closedCratePaths(applied, (id) => api.isOpen(id), musicPath);
    return { openState: openStateFor(tree, closed), scrollOffset: api.scrollOffset };
  }

  useEffect(() => {
    let current = true;
    getConfig().then(
      (config) => {
        if (!current) return;
        setSettings(config);
        const first = syncRequest(config);
        if (first) void reload(first, null);
      },
      () => {
        // The screen stays with its heading alone.
      },
    );
    return () => {
      current = false;
    };
  }, []);

  function showError(message: string | null, about: string[] | null = null) {
    setError(message);
    setErrorAbout(about);
  }

  function edited(ids: string[]) {
    if (errorAbout !== null && (errorAbout.length === 0 || ids.some((id) => errorAbout.includes(id))))
      showError(null);
  }

  function rename(id: string, typed: string) {
    const node = locateNode(edits.tree, id)?.node;
    if (!node) return;
    const refusal = oneNameRefusal(node.name, typed, node.isTrack);
    const outcome = refusal !== null ? { refused: refusal } : node.isTrack ? trackRename(node.name, typed) : { name: typed };
    if ("refused" in outcome) {
      setRenameRefused(outcome.refused);
      return;
    }
    setRenameRefused(null);
    setEdits((current) => renameNode(current, id, outcome.name));
    edited([id]);
  }

  function move(ids: string[], target: string | null, index: number) {
    setEdits((current) => moveNodes(current, ids, target, index));
    edited(ids);
  }

  async function apply() {
    if (request === null) return;
    const music = request.music_library_path;
    const moves = collectMoveEdits(edits.tree, edits.changed, music);
    const operations = moves.map((move) => move.operation);
    const references = referenceAdditions(edits.tree, edits.pending, edits.changed, music);
    if (operations.length === 0 && references.length === 0) return;
    showError(null);
    setResult(null);
    setProgress(null);
    setApplying(true);
    try {
      await withProgress(
        onSyncProgress,
        setProgress,
        async () => {
          setResult(await applyCrateChanges({ ...request, operations, references }));
          await reload(request, edits);
        },
        slot,
      );
    } catch (reason) {
      const message = errorText(reason);
      showError(message, editsNamedIn(message, moves));
    } finally {
      setProgress(null);
      setApplying(false);
    }
  }

  const busy = loading || applying;
  return (
    <MainScreen title="Crates">
      {loaded && request === null && (
        <div className="banner">
          <p>Configure a pasta de músicas e a pasta do Serato antes de visualizar as crates.</p>
          <button type="button" className="primary" onClick={onOpenSync}>
            Ir para Sincronização
          </button>
        </div>
      )}
      {loaded && request !== null && (
        <>
          <p className="muted">{HELP}</p>
          <section className="actions">
            <ActionButton disabled={busy} onClick={() => void reload(request, null)}>
              {pendingCount > 0 ? "Cancelar" : "Atualizar"}
            </ActionButton>
            <ActionButton
              className="primary"
              disabled={busy || pendingCount === 0}
              onClick={() => void apply()}
            >
              {applying ? "Aplicando…" : pendingCount > 0 ? `Aplicar (${pendingCount})` : "Aplicar"}
            </ActionButton>
          </section>
          <ErrorBanner error={error} />
          {applying && progress !== null && (
            <ProgressSection
              count={{ done: progress.current, total: progress.total }}
              text={progress.message}
            />
          )}
          {result !== null && (
            <SuccessBanner>
              {`Aplicado: ${result.created} criadas, ${result.updated} atualizadas, ${result.removed} removidas, ${result.adopted} adotadas.`}
            </SuccessBanner>
          )}
          {/* The reload after an apply keeps the tree in view, with the user's place in it. */}
          {loading && !applying ? (
            <LoadingText />
          ) : (
            <section className="results-section">
              <p className="muted">
                {counts.tracks} faixas em {counts.folders} pastas.
              </p>
              <UnreadableFolders
                folders={unreadable}
                outcome="as playlists delas aparecem como estavam."
              />
              <ErrorBanner error={renameRefused} />
              <CrateTree
                key={treeLoad.run}
                tree={edits.tree}
                place={treeLoad.place}
                api={treeApi}
                onRename={rename}
                onMove={move}
              />
            </section>
          )}
        </>
      )}
    </MainScreen>
  );
}
