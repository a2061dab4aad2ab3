// Path texts as the plan and the music folder setting give them: either
// separator, never touching the disk.

export function separatorOf(path: string): string {
  return path.includes("\\") && !path.includes("/") ? "\\" : "/";
}

export function lastSegment(path: string): string {
  const last = path.slice(path.lastIndexOf(separatorOf(path)) + 1);
  return last === "" ? path : last;
}

/** The path without its last segment. */
export function folderOf(path: string): string {
  const at = path.lastIndexOf(separatorOf(path));
  return at <= 0 ? path.slice(0, at + 1) : path.slice(0, at);
}

export function joinPath(base: string, segments: string[]): string {
  const separator = separatorOf(base);
  const trimmed = base.endsWith(separator) ? base.slice(0, -separator.length) : base;
  return [trimmed, ...segments].join(separator);
}

export function segmentCount(path: string): number {
  return path.split(separatorOf(path)).filter((segment) => segment !== "").length;
}

/** The segments of `path` below `base`, or null when it does not lie below it. */
export function segmentsBelow(base: string, path: string): string[] | null {
  const separator = separatorOf(base);
  const prefix = base.endsWith(separator) ? base : base + separator;
  if (!path.startsWith(prefix)) return null;
  return path.slice(prefix.length).split(separator).filter((segment) => segment !== "");
}

/** Where `path` is once a folder or file at `from` has moved to `to`. */
export function pathAfterMove(path: string, from: string, to: string): string {
  if (path === from) return to;
  const separator = separatorOf(from);
  return path.startsWith(from + separator) ? to + path.slice(from.length) : path;
}

export function pathAfterMoves(path: string, moves: { from: string; to: string }[]): string {
  return moves.reduce((current, move) => pathAfterMove(current, move.from, move.to), path);
}
