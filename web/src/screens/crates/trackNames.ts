// A track's name is its file's name: the extension tells the scan and Serato
// what the file holds, so a rename keeps it.

// What the scan takes for a track, and the other sound files a user may type.
const MEDIA_EXTENSIONS = new Set([
  "mp3", "wav", "ogg", "aif", "aiff", "aac", "alac", "flac", "m4a", "opus", "wma",
  "mov", "mp4", "avi", "flv", "mpg", "mpeg", "dv", "qtz",
]);

/** The name's extension with its dot (".mp3"), or "" when it has none. */
export function extensionOf(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(dot) : "";
}

/** How much of the name a rename selects: the whole name of a crate, a track's without its extension. */
export function renameSelectionEnd(name: string, isTrack: boolean): number {
  return isTrack ? name.length - extensionOf(name).length : name.length;
}

export type TrackRename = { name: string } | { refused: string };

/**
 * The track's new name from what the user typed: the extension stays as it
 * was spelled, added back when the typed name has none; another one, or no
 * name before it, is refused.
 */
export function trackRename(current: string, typed: string): TrackRename {
  const kept = extensionOf(current);
  const typedExtension = extensionOf(typed);
  const sameExtension = kept !== "" && typedExtension.toLowerCase() === kept.toLowerCase();
  if (kept !== "" && !sameExtension && MEDIA_EXTENSIONS.has(typedExtension.slice(1).toLowerCase())) {
    return {
      refused:
        `"${typed}" não foi aplicado: o nome de uma música precisa manter a extensão "${kept}" ` +
        "(renomear não converte o arquivo).",
    };
  }
  const stem = sameExtension ? typed.slice(0, typed.length - kept.length) : typed;
  if (stem.trim() === "") return { refused: `O novo nome de "${current}" não pode ficar vazio.` };
  return { name: stem + kept };
}
