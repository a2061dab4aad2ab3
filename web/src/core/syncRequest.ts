import type { AppConfig, SyncRequest } from "./types";

/** The request for the saved folders, or null while either is missing. */
export function syncRequest(
  settings: AppConfig | null,
  sortAlphabetically = settings?.sort_alphabetically ?? false,
): SyncRequest | null {
  const music = settings?.music_library_path;
  const serato = settings?.serato_library_path;
  if (!music || !serato) return null;
  return { music_library_path: music, serato_library_path: serato, sort_alphabetically: sortAlphabetically };
}
