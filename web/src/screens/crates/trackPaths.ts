// The plan lists a track on a mounted drive below that drive ("Music/x.mp3"
// for "/Volumes/Ext/Music/x.mp3" or "/media/ana/Ext/Music/x.mp3"), a form the
// core cannot move; the drive is the music folder's own.
const DRIVE_ROOTS = [/^\/Volumes\/[^/]+\//, /^\/media\/[^/]+\/[^/]+\//, /^\/run\/media\/[^/]+\/[^/]+\//];

function isAbsolute(path: string): boolean {
  return path.startsWith("/") || path.startsWith("\\") || /^[A-Za-z]:[\\/]/.test(path);
}

function drivePrefix(musicPath: string): string | null {
  for (const root of DRIVE_ROOTS) {
    const match = root.exec(musicPath);
    if (match) return match[0];
  }
  return null;
}

/** The track's absolute path, taking the drive from the music folder for a path listed below it. */
export function absoluteTrackPath(listed: string, musicPath: string): string {
  if (isAbsolute(listed)) return listed;
  const prefix = drivePrefix(musicPath);
  return prefix ? prefix + listed : listed;
}

/** The track at `absolute` in the form the plan listed it as `listed`. */
export function listedTrackPath(absolute: string, listed: string, musicPath: string): string {
  const prefix = isAbsolute(listed) ? null : drivePrefix(musicPath);
  return prefix && absolute.startsWith(prefix) ? absolute.slice(prefix.length) : absolute;
}
