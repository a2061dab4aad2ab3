// Records exchanged with the core, snake_case keys as the core writes them.

export interface AppConfig {
  music_library_path: string | null;
  serato_library_path: string | null;
  sort_alphabetically: boolean;
  download_destination_path: string | null;
  soulseek_username: string | null;
  slskd_port: number;
  slskd_host: string;
  soulseek_share_enabled: boolean;
  soulseek_share_path: string | null;
  installation_id: string | null;
  onboarding_completed: boolean;
}

export interface CredentialsStatus {
  orvale_logged_in: boolean;
  soulseek_password_set: boolean;
}

export interface ServiceStatus {
  available: boolean;
  maintenance_message: string | null;
}

export interface BootstrapConfig {
  terms_url?: string | null;
  privacy_url?: string | null;
}

export interface VersionCheck {
  update_available: boolean;
  mandatory: boolean;
  current_version: string;
  latest_version: string;
  download_url?: string | null;
  release_notes?: string | null;
}

export interface AccountUser {
  display_name?: string | null;
  email?: string | null;
  country?: string | null;
  avatar_url?: string | null;
  artist_name?: string | null;
  city?: string | null;
  bio?: string | null;
  link_instagram?: string | null;
  link_soundcloud?: string | null;
  link_mixcloud?: string | null;
  link_youtube?: string | null;
  link_website?: string | null;
  music_styles: string[];
  event_types: string[];
}

export interface BootstrapResult {
  service: ServiceStatus;
  user: AccountUser | null;
  config: BootstrapConfig | null;
  version_check?: VersionCheck | null;
  terms_acceptance_required: boolean;
}

export interface UpdateProfileRequest {
  artist_name?: string;
  city?: string;
  bio?: string;
  music_styles?: string[];
  event_types?: string[];
  link_instagram?: string;
  link_soundcloud?: string;
  link_mixcloud?: string;
  link_youtube?: string;
  link_website?: string;
}

export interface SyncRequest {
  music_library_path: string;
  serato_library_path: string;
  sort_alphabetically: boolean;
}

export type CrateChangeKind = "new" | "updated" | "unchanged" | "removed" | "adopted_existing";

export interface CrateChange {
  kind: CrateChangeKind;
  file_name: string;
  source_path: string[];
  tracks_after: string[];
  added_tracks: string[];
  removed_tracks: string[];
  order_changed: boolean;
  extra_tracks: string[];
}

export interface SyncPlan {
  changes: CrateChange[];
  total_tracks_scanned: number;
  total_directories_scanned: number;
  root_level_track_count: number;
  /** Folders that are there but could not be read; their crates are left as they are. */
  unreadable_folders?: UnreadableFolder[];
}

export interface UnreadableFolder {
  path: string;
  reason: string;
}

export interface SyncSummary {
  created: number;
  updated: number;
  removed: number;
  adopted: number;
  unchanged: number;
  backup_session_id: string;
  backup_dir: string | null;
  crate_order_updated: boolean;
  crate_order_warning: string | null;
  /** Crates the run could not write; every other crate was synced. */
  skipped_crates?: SkippedCrate[];
  /** Folders that could not be read, whose crates were left as they were. */
  unreadable_folders?: UnreadableFolder[];
}

export interface SkippedCrate {
  file_name: string;
  reason: string;
}

export interface CrateFileOperation {
  from: string;
  to: string;
  /** The moved node's own name, which `to` ends in. */
  name: string;
}

export interface CrateReferenceAddition {
  track_path: string;
  crate_file_name: string;
}

export interface ApplyCrateChangesRequest extends SyncRequest {
  operations: CrateFileOperation[];
  references: CrateReferenceAddition[];
}

export interface DuplicateTrack {
  path: string;
  artist: string;
  title: string;
  album: string | null;
  duration_secs: number | null;
  file_size: number;
}

export interface DuplicateGroup {
  artist: string;
  title: string;
  tracks: DuplicateTrack[];
}

export interface DuplicatesScanResult {
  groups: DuplicateGroup[];
  total_scanned: number;
  untagged_count: number;
  /** Folders that are there but could not be read; their files were not looked at. */
  unreadable_folder_count?: number;
}

export interface DeleteOutcome {
  path: string;
  deleted: boolean;
  error: string | null;
}

export interface YoutubeQualityInfo {
  title: string;
  artist: string | null;
  source_codec: string | null;
  source_bitrate_kbps: number | null;
  planned_mp3_bitrate_kbps: number;
}

export interface YoutubeDownloadRequest {
  url: string;
  destination_folder: string;
}

export interface YoutubeDownloadResult {
  file_path: string;
  title: string;
  artist: string | null;
  mp3_bitrate_kbps: number;
}

export type SpotifyLinkKind = "track" | "album" | "playlist";

export interface SpotifyTrack {
  id: string;
  title: string;
  artists: string[];
  album: string;
  duration_ms: number;
  track_number?: number | null;
  year?: number | null;
  isrc?: string | null;
  cover_url?: string | null;
}

export interface SpotifyLoadResult {
  kind: SpotifyLinkKind;
  tracks: SpotifyTrack[];
}

export interface SpotifyDownloadRequest {
  tracks: SpotifyTrack[];
  destination_folder: string;
}

export type TrackSource = "soulseek" | "youtube" | "not_found";

export interface ResolvedTrackResult {
  title: string;
  artist: string;
  source: TrackSource;
  quality_label: string;
  file_path: string | null;
  status: string;
}

export interface ConnectSoulseekRequest {
  soulseek_username: string;
  soulseek_password: string | null;
  share_enabled: boolean;
  share_path: string | null;
  host: string;
  port: number;
}

export interface SyncProgressPayload {
  current: number;
  total: number;
  message: string;
  file_name: string;
}

export interface DuplicatesProgressPayload {
  phase: "discovering" | "reading_tags";
  current: number;
  total: number;
  file_name: string | null;
}

export interface DownloadProgressPayload {
  phase: "resolving_info" | "downloading" | "converting" | "done";
  current: number;
  total: number;
}

export interface SpotifyDownloadProgressPayload {
  completed: number;
  total: number;
  current_title: string;
}

export type ConnectPhase =
  | "checking_installation"
  | "downloading"
  | "installing"
  | "writing_config"
  | "starting_service"
  | "connecting_to_network"
  | "connected";

export interface SoulseekConnectProgressPayload {
  phase: ConnectPhase;
  message: string;
}
