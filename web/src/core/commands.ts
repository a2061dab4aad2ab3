// One thin function per core command and one subscription per progress event.
// A command the core does not know yet rejects with the core's own text.

import { invoke, listen, type EventCallback, type Unlisten } from "./client";
import type {
  AccountUser,
  AppConfig,
  ApplyCrateChangesRequest,
  BootstrapResult,
  ConnectSoulseekRequest,
  CredentialsStatus,
  DeleteOutcome,
  DownloadProgressPayload,
  DuplicatesProgressPayload,
  DuplicatesScanResult,
  ResolvedTrackResult,
  SoulseekConnectProgressPayload,
  SpotifyDownloadProgressPayload,
  SpotifyDownloadRequest,
  SpotifyLoadResult,
  SyncPlan,
  SyncProgressPayload,
  SyncRequest,
  SyncSummary,
  UpdateProfileRequest,
  YoutubeDownloadRequest,
  YoutubeDownloadResult,
  YoutubeQualityInfo,
} from "./types";

export { withProgress, type ProgressSlot } from "./progress";
export { joinCommaList, splitCommaList } from "./commaList";
export { CONNECT_PHASE_LABELS } from "./connectPhases";
export { ConnectProgressList } from "../components/ConnectProgressList";

export const getConfig = () => invoke<AppConfig>("get_config");
export const saveConfig = (config: AppConfig) => invoke<void>("save_config", { config });
export const getCredentialsStatus = () => invoke<CredentialsStatus>("get_credentials_status");

export const pickMusicFolder = () => invoke<string | null>("pick_music_folder");
export const pickSeratoFolder = () => invoke<string | null>("pick_serato_folder");
export const pickDownloadFolder = () => invoke<string | null>("pick_download_folder");
export const pickSharedFolder = () => invoke<string | null>("pick_shared_folder");
export const pickDuplicatesFolder = () => invoke<string | null>("pick_duplicates_folder");

export const bootstrapApp = () => invoke<BootstrapResult>("bootstrap_app");
export const accountLogin = () => invoke<AccountUser>("account_login");
export const accountLogout = () => invoke<void>("account_logout");
export const acceptTerms = () => invoke<void>("accept_terms");
export const updateProfile = (request: UpdateProfileRequest) =>
  invoke<AccountUser>("update_profile", { request });

export const previewSync = (request: SyncRequest) => invoke<SyncPlan>("preview_sync", { request });
export const runSync = (request: SyncRequest) => invoke<SyncSummary>("run_sync", { request });
export const applyCrateChanges = (request: ApplyCrateChangesRequest) =>
  invoke<SyncSummary>("apply_crate_changes", { request });
export const scanDuplicates = (folderPath: string) =>
  invoke<DuplicatesScanResult>("scan_duplicates", { folderPath });
export const deleteDuplicateTracks = (paths: string[]) =>
  invoke<DeleteOutcome[]>("delete_duplicate_tracks", { paths });

export const checkYoutubeQuality = (url: string) =>
  invoke<YoutubeQualityInfo>("check_youtube_quality", { url });
export const downloadFromYoutube = (request: YoutubeDownloadRequest) =>
  invoke<YoutubeDownloadResult>("download_from_youtube", { request });
export const spotifyLoadUrl = (url: string) => invoke<SpotifyLoadResult>("spotify_load_url", { url });
export const downloadSpotifyTracks = (request: SpotifyDownloadRequest) =>
  invoke<ResolvedTrackResult[]>("download_spotify_tracks", { request });

export const connectSoulseek = (request: ConnectSoulseekRequest) =>
  invoke<void>("connect_soulseek", { request });
export const disconnectSoulseek = () => invoke<void>("disconnect_soulseek");
export const testSoulseekConnection = () => invoke<void>("test_soulseek_connection");

export const onSyncProgress = (callback: EventCallback<SyncProgressPayload>): Promise<Unlisten> =>
  listen("sync-progress", callback);
export const onDuplicatesScanProgress = (
  callback: EventCallback<DuplicatesProgressPayload>,
): Promise<Unlisten> => listen("duplicates-scan-progress", callback);
export const onYoutubeDownloadProgress = (
  callback: EventCallback<DownloadProgressPayload>,
): Promise<Unlisten> => listen("youtube-download-progress", callback);
export const onSpotifyDownloadProgress = (
  callback: EventCallback<SpotifyDownloadProgressPayload>,
): Promise<Unlisten> => listen("spotify-download-progress", callback);
export const onSoulseekConnectProgress = (
  callback: EventCallback<SoulseekConnectProgressPayload>,
): Promise<Unlisten> => listen("soulseek-connect-progress", callback);
