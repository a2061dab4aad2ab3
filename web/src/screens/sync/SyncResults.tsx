import { ErrorBanner } from "../../components/ErrorBanner";
import { ReasonsBanner } from "../../components/ReasonsBanner";
import { SuccessBanner } from "../../components/SuccessBanner";
import { UnreadableFolders } from "../../components/UnreadableFolders";
import type { SkippedCrate, SyncPlan, SyncSummary } from "../../core/types";
import { SyncPreviewList } from "./SyncPreviewList";

export function PlanResults({ plan }: { plan: SyncPlan }) {
  const rootTracks = plan.root_level_track_count;
  return (
    <section className="results-section">
      <p className="muted">
        {`${plan.total_tracks_scanned} faixas em ${plan.total_directories_scanned} pastas.`}
        {rootTracks > 0 &&
          ` ${rootTracks} faixa(s) na raiz da biblioteca não pertencem a nenhuma pasta e não serão sincronizadas.`}
      </p>
      <UnreadableFolders
        folders={plan.unreadable_folders ?? []}
        outcome="as playlists delas e as de dentro delas ficarão como estão."
      />
      <SyncPreviewList changes={plan.changes} />
    </section>
  );
}

export function SummaryResults({ summary }: { summary: SyncSummary }) {
  const { created, updated, removed, adopted, unchanged, backup_dir } = summary;
  return (
    <section className="results-section">
      <SuccessBanner>
        {`Sincronização concluída: ${created} criadas, ${updated} atualizadas, ${removed} removidas, ${adopted} adotadas, ${unchanged} sem alterações.`}
        {backup_dir && (
          <>
            {" Backup salvo em "}
            <code>{backup_dir}</code>.
          </>
        )}
      </SuccessBanner>
      {summary.crate_order_updated && (
        <SuccessBanner>
          A ordem das playlists na barra lateral do Serato também foi atualizada.
        </SuccessBanner>
      )}
      <ErrorBanner error={summary.crate_order_warning ?? null} />
      <SkippedCrates crates={summary.skipped_crates ?? []} />
      <UnreadableFolders
        folders={summary.unreadable_folders ?? []}
        outcome="as playlists delas e as de dentro delas ficaram como estavam."
      />
    </section>
  );
}

function SkippedCrates({ crates }: { crates: SkippedCrate[] }) {
  return (
    <ReasonsBanner
      headline={`${crates.length} playlist(s) não puderam ser gravadas; as demais foram sincronizadas.`}
      items={crates}
      nameOf={(crate) => crate.file_name}
    />
  );
}
