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
  playback: Playback;
  toggle: (path: string) => void;
  seekTo: (fraction: number) => void;
}

const finiteOrZero = (value: number) => (Number.isFinite(value) ? value : 0);

// The web view's media player reads no custom schemes itself, so the file is
// read through the resource protocol and played from memory.
async function loadThroughResourceProtocol(path: string): Promise<string> {
  const response = await fetch(convertFileSrc(path));
  if (!response.ok) throw new Error(`HTTP ${response.status}`);
  return URL.createObjectURL(await response.blob());
}

function play(audio: HTMLAudioElement) {
  // A file the web view cannot play is not reported: the row stays on "▶"
  // (the element's error event clears what was loaded).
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
  const [playback, setPlayback] = useState<Playback>({ currentTime: 0, duration: 0 });
  const objectUrl = useRef<string | null>(null);
  // The path whose file the element holds; null while it loads or after it
  // failed, so that the next click on that row reads the file again.
  const loadedPath = useRef<string | null>(null);
  const loading = useRef(0);

  const releaseSource = () => {
    if (objectUrl.current) URL.revokeObjectURL(objectUrl.current);
    objectUrl.current = null;
  };

  useEffect(() => {
    const audio = audioRef.current;
    if (!audio) return;
    const onTimeUpdate = () =>
      setPlayback({
        currentTime: finiteOrZero(audio.currentTime),
        duration: finiteOrZero(audio.duration),
      });
    const onPlay = () => setIsPaused(false);
    const onPause = () => setIsPaused(true);
    const onEnded = () => {
      setIsPaused(true);
      setPlayback((shown) => ({ ...shown, currentTime: 0 }));
    };
    const onError = () => {
      loadedPath.current = null;
      setIsPaused(true);
      setPlayback({ currentTime: 0, duration: 0 });
    };
    audio.addEventListener("timeupdate", onTimeUpdate);
    audio.addEventListener("play", onPlay);
    audio.addEventListener("pause", onPause);
    audio.addEventListener("ended", onEnded);
    audio.addEventListener("error", onError);
    return () => {
      audio.pause();
      audio.removeEventListener("timeupdate", onTimeUpdate);
      audio.removeEventListener("play", onPlay);
      audio.removeEventListener("pause", onPause);
      audio.removeEventListener("ended", onEnded);
      audio.removeEventListener("error", onError);
      unload(audio);
      loading.current += 1;
      releaseSource();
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
      unload(audio);
      releaseSource();
      loadedPath.current = null;
      setIsPaused(true);
      setActivePath(path);
      setPlayback({ currentTime: 0, duration: 0 });
      const load = ++loading.current;
      loadThroughResourceProtocol(path).then(
        (url) => {
          if (load !== loading.current) return URL.revokeObjectURL(url);
          objectUrl.current = url;
          loadedPath.current = path;
          audio.src = url;
          play(audio);
        },
        () => {}, // a file that cannot be read just does not play
      );
    },
    [activePath],
  );

  const seekTo = useCallback(
    (fraction: number) => {
      const audio = audioRef.current;
      if (!audio || activePath === null || playback.duration <= 0) return;
      audio.currentTime = fraction * playback.duration;
    },
    [activePath, playback.duration],
  );

  return { audioRef, activePath, isPaused, playback, toggle, seekTo };
}
