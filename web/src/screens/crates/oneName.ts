// What the user types for a crate or a track names one folder or file where
// it stands: a "/" would name a place in other folders, "." and ".." the
// folder itself or the one above it.

/** Why the typed name cannot be the row's new name, or null when it can. */
export function oneNameRefusal(current: string, typed: string, isTrack: boolean): string | null {
  if (typed.includes("/")) {
    const move = isTrack ? "" : " (para mudar a crate de lugar, arraste-a)";
    return `"${typed}" não foi aplicado: o nome não pode conter "/"${move}.`;
  }
  if (typed === "." || typed === "..") return `"${typed}" não foi aplicado: o nome não pode ser "." nem "..".`;
  if (typed.trim() === "") return `O novo nome de "${current}" não pode ficar vazio.`;
  return null;
}
