import { saveConfig } from "./commands";
import type { AppConfig } from "./types";

export type SettingsFolderKey =
  | "music_library_path"
  | "serato_library_path"
  | "download_destination_path";

/**
 * Runs a folder picker and saves the whole settings copy with the chosen path.
 * The copy lives in a ref: two pickers may be open at once, and each save must
 * carry the other's choice. A cancelled picker changes nothing.
 */
export async function chooseSettingsFolder(
  settings: { current: AppConfig | null },
  pick: () => Promise<string | null>,
  key: SettingsFolderKey,
  show: (path: string) => void,
): Promise<void> {
  const path = await pick();
  if (path === null || settings.current === null) return;
  const next = { ...settings.current, [key]: path };
  settings.current = next;
  show(path);
  await saveConfig(next);
}
