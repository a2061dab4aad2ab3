import { useCallback, useEffect, useRef, useState, type RefObject } from "react";
import { convertFileSrc } from "../../core/client";

export interface Playback {
  currentTime: number;
  duration: number;
}

export interface AudioPreviewPlayer {
  audioRef: RefObject<HTMLAudioElement | null>;
  activePath: string | null;
  isPaused: boolean;
  /** From a new source until the element can play it, and while it waits for data. */
  isLoading: boolean;
  /** The track whose file the web view could not play, until a new click tries again. */
  failedPath: string | null;
  /** The loaded track played to its end, until it plays or is sought again. */
  hasEnded: boolean;
  playback: Playback;
  toggle: (path: string) => void;
  seekTo: (fraction: number) => void;
  /** Seeks to a time in seconds, held within the track. */
  seekToTime: (seconds: number) => void;
  /** Moves by seconds from where the element is now, held within the track. */
  seekBy: (seconds: number) => void;
}

const finiteOrZero = (value: number) => (Number.isFinite(value) ? value : 0);

function play(audio: HTMLAudioElement) {
  // A file the web view cannot play ends in the element's error event, which
  // says so; the promise's refusal says nothing more.
  audio.play()?.catch(() => {});
}

function unload(audio: HTMLAudioElement) {
  audio.removeAttribute("src");
  audio.load();
}

/** The screen's one audio element; the screen renders it through audioRef. */
export function useAudioPreviewPlayer(): AudioPreviewPlayer {
  const audioRef = useRef<HTMLAudioElement | null>(null);
  const [activePath, setActivePath] = useState<string | null>(null);
  const [isPaused, setIsPaused] = useState(true);
  const [isLoading, setIsLoading] = useState(false);
  const [failedPath, setFailedPath] = useState<string | null>(null);
  const [hasEnded, setHasEnded] = useState(false);
  const [playback, setPlayback] = useState<Playback>({ currentTime: 0, duration: 0 });
  // The path whose file the element holds; null after it failed, so that the
  // next click on that row loads the file again.
  const loadedPath = useRef<string | null>(null);

  useEffect(() => {
    const audio = audioRef.current;
    if (!audio) return;
    // The element streams the file by ranges: its length is known long before
    // its first sound, and shown at once.
    // A track loaded anew after its end keeps the length it showed while the
    // element has none (a new track starts from 0 in `toggle`).
    const onProgress = () =>
      setPlayback((shown) => ({
        currentTime: finiteOrZero(audio.currentTime),
        duration: Number.isFinite(audio.duration) ? audio.duration : shown.duration,
      }));
    const onPlay = () => {
      setIsPaused(false);
      setHasEnded(false);
    };
    const onPause = () => setIsPaused(true);
    const onReady = () => setIsLoading(false);
    const onWaiting = () => setIsLoading(true);
    // The track goes back to its start, as the slider shows it: WebKit leaves
    // every seek on an ended element unfinished, so the file is loaded anew.
    const onEnded = () => {
      setIsPaused(true);
      setHasEnded(true);
      setPlayback((shown) => ({ ...shown, currentTime: 0 }));
      audio.load();
    };
    const onError = () => {
      setFailedPath(loadedPath.current);
      loadedPath.current = null;
      setIsPaused(true);
      setIsLoading(false);
      setPlayback({ currentTime: 0, duration: 0 });
    };
    const handlers: [string, () => void][] = [
      ["timeupdate", onProgress],
      ["loadedmetadata", onProgress],
      ["durationchange", onProgress],
      // A seek shows where it goes at once, and where it landed.
      ["seeking", onProgress],
      ["seeked", onProgress],

      ["play", onPlay],
      ["pause", onPause],
      ["canplay", onReady],
      ["playing", onReady],
      ["waiting", onWaiting],
      ["ended", onEnded],
      ["error", onError],
    ];
    for (const [type, handler] of handlers) audio.addEventListener(type, handler);
    return () => {
      audio.pause();
      for (const [type, handler] of handlers) audio.removeEventListener(type, handler);
      unload(audio);
    };
  }, []);

  const toggle = useCallback(
    (path: string) => {
      const audio = audioRef.current;
      if (!audio) return;
      if (path === activePath && path === loadedPath.current) {
        if (audio.paused) play(audio);
        else audio.pause();
        return;
      }
      // The previous track leaves the element at once: should this file fail
      // to load, nothing of the other one may play under this row.
      audio.pause();
      loadedPath.current = path;
      setFailedPath(null);
      setHasEnded(false);
      setActivePath(path);
      setIsPaused(true);
      setIsLoading(true);
      setPlayback({ currentTime: 0, duration: 0 });
      audio.src = convertFileSrc(path);
      play(audio);
    },
    [activePath],
  );

  const seekToTime = useCallback(
    (seconds: number) => {
      const audio = audioRef.current;
      if (!audio || activePath === null || playback.duration <= 0) return;
      audio.currentTime = Math.min(playback.duration, Math.max(0, seconds));
    },
    [activePath, playback.duration],
  );

  // From the element's own position: keys pressed faster than it reports
  // its time still add up.
  const seekBy = useCallback(
    (seconds: number) => seekToTime((audioRef.current?.currentTime ?? 0) + seconds),
    [seekToTime],
  );

  const seekTo = useCallback(
    (fraction: number) => seekToTime(fraction * playback.duration),
    [seekToTime, playback.duration],
  );

  return {
    audioRef,
    activePath,
    isPaused,
    isLoading,
    failedPath,
    hasEnded,
    playback,
    toggle,
    seekTo,
    seekToTime,
    seekBy,
  };
}
