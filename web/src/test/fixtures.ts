import type { AccountUser, AppConfig, BootstrapResult, VersionCheck } from "../core/types";

export const USER: AccountUser = {
  display_name: "Ana Souza",
  email: "ana@example.org",
  artist_name: null,
  music_styles: [],
  event_types: [],
};

export function bootstrapResult(over: Partial<BootstrapResult> = {}): BootstrapResult {
  return {
    service: { available: true, maintenance_message: null },
    user: USER,
    config: { terms_url: "https://example.org/termos", privacy_url: "https://example.org/privacidade" },
    version_check: null,
    terms_acceptance_required: false,
    ...over,
  };
}

export function versionCheck(over: Partial<VersionCheck> = {}): VersionCheck {
  return {
    update_available: true,
    mandatory: false,
    current_version: "0.1.1",
    latest_version: "0.2.0",
    download_url: "https://example.org/orvale-0.2.0.dmg",
    release_notes: null,
    ...over,
  };
}

export function appConfig(over: Partial<AppConfig> = {}): AppConfig {
  return {
    music_library_path: null,
    serato_library_path: null,
    sort_alphabetically: true,
    download_destination_path: null,
    soulseek_username: null,
    slskd_port: 5030,
    slskd_host: "127.0.0.1",
    soulseek_share_enabled: false,
    soulseek_share_path: null,
    installation_id: "c0ffee",
    onboarding_completed: true,
    ...over,
  };
}
