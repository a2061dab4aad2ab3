// The plan lists a track on another volume below that volume
// ("Music/x.mp3" for "/Volumes/Ext/Music/x.mp3"), which the core cannot move.
const VOLUME_PREFIX = /^\/Volumes\/[^/]+\//;

function isAbsolute(path: string): boolean {
  return path.startsWith("/") || path.startsWith("\\") || /^[A-Za-z]:[\\/]/.test(path);
}

/** The track's absolute path, taking the volume from the music folder when it lies on one. */
export function absoluteTrackPath(listed: string, musicPath: string): string {
  if (isAbsolute(listed)) return listed;
  const volume = VOLUME_PREFIX.exec(musicPath);
  return volume ? volume[0] + listed : listed;
}

/** The form in which the plan lists a track at `absolute`. */
export function listedTrackPath(absolute: string): string {
  return absolute.replace(VOLUME_PREFIX, "");
}
