import type { CrateTreeNode } from "./crateTree";
import { lastSegment, segmentsBelow, separatorOf } from "./paths";

/**
 * The plan lists a track on a drive below the drive's top ("Music/x.mp3"),
 * wherever the drive is mounted; the core cannot move a file named so. A
 * track of a crate's own folder lies in that folder, so the plan itself shows
 * which front part of a listed path is the music folder's: `listed` on the
 * drive, `disk` as the music folder setting names it.
 */
export interface ListedBase {
  listed: string;
  disk: string;
}

function isAbsolute(path: string): boolean {
  return path.startsWith("/") || path.startsWith("\\") || /^[A-Za-z]:[\\/]/.test(path);
}

function folderTrackBase(crate: CrateTreeNode, musicPath: string): ListedBase | null {
  const segments = segmentsBelow(musicPath, crate.originalPath);
  if (!segments) return null;
  const separator = separatorOf(musicPath);
  const disk = musicPath.endsWith(separator) ? musicPath : musicPath + separator;
  for (const track of crate.children ?? []) {
    if (!track.isTrack || track.isReference || isAbsolute(track.originalPath)) continue;
    const listed = track.originalPath;
    const tail = [...segments, lastSegment(listed)].join("/");
    if (listed === tail) return { listed: "", disk };
    if (listed.endsWith(`/${tail}`)) return { listed: listed.slice(0, listed.length - tail.length), disk };
  }
  return null;
}

/** Where the plan's drive-relative paths lie, or null when it lists none. */
export function listedBase(tree: CrateTreeNode[], musicPath: string): ListedBase | null {
  for (const node of tree) {
    if (node.isTrack) continue;
    const found = folderTrackBase(node, musicPath) ?? listedBase(node.children ?? [], musicPath);
    if (found) return found;
  }
  return null;
}

/** The track's absolute path, for a path listed below the drive's top too. */
export function absoluteTrackPath(listed: string, base: ListedBase | null): string {
  if (isAbsolute(listed) || !base || !listed.startsWith(base.listed)) return listed;
  return base.disk + listed.slice(base.listed.length);
}

/** The track at `absolute` in the form the plan listed it as `listed`. */
export function listedTrackPath(absolute: string, listed: string, base: ListedBase | null): string {
  if (isAbsolute(listed) || !base || !absolute.startsWith(base.disk)) return absolute;
  return base.listed + absolute.slice(base.disk.length);
}
