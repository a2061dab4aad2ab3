// A long WAV previewed through the resource address in the real window: the
// time from setting the source to the first sound, the time of seeks across
// the file, the web process's memory above its idle size, and how long
// get_config takes meanwhile (the page asks all along, as a screen does).
// Beside it, a large range fetched through the resource protocol itself.
// Run under tools/with-session.sh --x11 node bench/preview_stream_window.mjs [MiB] [--cold]
// --cold asks the kernel to drop the file from its cache before each play;
// --fetch-only measures the protocol's fetch alone.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { startApp } from "../tests/window/webdriver.mjs";
import { cpuMs, memoryMb, programPids } from "./process_memory.mjs";

const mib = Number(process.argv.find((a) => /^\d+$/.test(a)) ?? 1024);
const cold = process.argv.includes("--cold");
// Only the protocol's own fetch, for a build whose player cannot stream.
const fetchOnly = process.argv.includes("--fetch-only");

// 16-bit stereo PCM at 44.1 kHz: a tone block repeated, real bytes on disk.
function writeWav(file, dataBytes) {
  const header = Buffer.alloc(44);
  header.write("RIFF", 0);
  header.writeUInt32LE(36 + dataBytes, 4);
  header.write("WAVEfmt ", 8);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(2, 22);
  header.writeUInt32LE(44100, 24);
  header.writeUInt32LE(44100 * 4, 28);
  header.writeUInt16LE(4, 32);
  header.writeUInt16LE(16, 34);
  header.write("data", 36);
  header.writeUInt32LE(dataBytes, 40);
  const block = Buffer.alloc(1 << 20);
  for (let i = 0; i < block.length / 4; i++) {
    const v = Math.round(Math.sin((i * 2 * Math.PI * 440) / 44100) * 6000);
    block.writeInt16LE(v, i * 4);
    block.writeInt16LE(v, i * 4 + 2);
  }
  const fd = fs.openSync(file, "w");
  fs.writeSync(fd, header);
  for (let written = 0; written < dataBytes; written += block.length)
    fs.writeSync(fd, block, 0, Math.min(block.length, dataBytes - written));
  fs.closeSync(fd);
}

const dropFromCache = (file) => {
  if (cold) execFileSync("dd", [`if=${file}`, "iflag=nocache", "count=0", "status=none"]);
};

const music = path.join(process.env.HOME, "Music");
fs.mkdirSync(music, { recursive: true });
const wav = path.join(music, `set de ${mib} MiB.wav`);
writeWav(wav, mib * 1024 * 1024);

const app = await startApp();
const pids = programPids(app);
const webRss = [];
const sampler = setInterval(() => {
  try {
    webRss.push(memoryMb(pids.web).rss);
  } catch {}
}, 50);
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// get_config, asked every 20 ms from the page, its times kept by phase.
await app.execute(`
  window.__probe = { phase: "idle", times: {} };
  (async () => {
    for (;;) {
      const t = performance.now();
      await window.webkit.messageHandlers.orvale.postMessage({ cmd: "get_config", args: {} });
      const p = window.__probe;
      (p.times[p.phase] ??= []).push(performance.now() - t);
      await new Promise((r) => setTimeout(r, 20));
    }
  })();`);
const phase = (name) => app.execute("window.__probe.phase = arguments[0]", [name]);

try {
  await pause(2000);
  const idleWeb = Math.min(...webRss.slice(-20));
  const url = `orvale-resource://localhost/${encodeURIComponent(wav)}`;

  let start = {};
  const seeks = [];
  if (!fetchOnly) {
    await phase("start");
    dropFromCache(wav);
    start = await app.executeAsync(
      `const [url, done] = arguments;
       const a = (window.__audio = new Audio());
       const t = performance.now(), at = {};
       for (const e of ["loadedmetadata", "canplay", "playing"])
         a.addEventListener(e, () => (at[e] ??= performance.now() - t));
       a.addEventListener("error", () => done({ error: a.error && a.error.message }));
       // The position read every frame: "timeupdate" comes only every ~250 ms.
       const tick = () => {
         if (a.error) return;
         if (a.currentTime > 0.05) return done({ ...at, sound: performance.now() - t, duration: a.duration });
         requestAnimationFrame(tick);
       };
       a.src = url;
       a.play().catch((e) => done({ error: String(e) }));
       requestAnimationFrame(tick);`,
      [url],
    );
    if (start.error) throw new Error(`the preview failed: ${start.error}`);
    await phase("play");
    await pause(1500);

    for (const fraction of [0.5, 0.9, 0.1, 0.99, 0.3]) {
      await phase("seek");
      dropFromCache(wav);
      seeks.push(await app.executeAsync(
        `const [fraction, done] = arguments;
         const a = window.__audio, target = fraction * a.duration, t = performance.now();
         let seeked;
         a.addEventListener("seeked", () => (seeked = performance.now() - t), { once: true });
         const tick = () => {
           if (seeked !== undefined && a.currentTime > target + 0.05)
             return done({ fraction, seeked_ms: Math.round(seeked), sound_ms: Math.round(performance.now() - t) });
           requestAnimationFrame(tick);
         };
         a.currentTime = target;
         tick();`,
        [fraction],
      ));
      await phase("play");
      await pause(1500);
    }
    await app.execute("window.__audio.pause()");
  }
  const playWeb = Math.max(...webRss);

  // The protocol itself: 64 MiB of the file in one range, read as a stream
  // as the player reads it; a body taken whole would stall the page's own
  // script and with it every get_config of this phase.
  await phase("fetch");
  dropFromCache(wav);
  const cpuBefore = { program: cpuMs(pids.program), web: cpuMs(pids.web) };
  const fetched = await app.executeAsync(
    `const [url, done] = arguments;
     const t = performance.now();
     fetch(url, { headers: { Range: "bytes=1000-" + (1000 + 64 * 1024 * 1024 - 1) } })
       .then(async (r) => {
         const reader = r.body.getReader();
         let bytes = 0;
         for (;;) {
           const { done: end, value } = await reader.read();
           if (end) return bytes;
           bytes += value.byteLength;
         }
       })
       .then((bytes) => done({ bytes, ms: performance.now() - t }), (e) => done({ error: String(e) }));`,
    [url],
  );
  const fetchCpu = { program: cpuMs(pids.program) - cpuBefore.program, web: cpuMs(pids.web) - cpuBefore.web };
  await phase("after");
  await pause(500);

  const times = await app.execute("return window.__probe.times");
  const stats = (xs = []) => {
    const s = [...xs].sort((a, b) => a - b);
    const q = (p) => +(s[Math.min(s.length - 1, Math.floor(p * s.length))] ?? 0).toFixed(1);
    return { calls: s.length, median: q(0.5), p99: q(0.99), max: q(1) };
  };
  console.log(JSON.stringify({
    file_mib: mib,
    cache: cold ? "dropped before each play and seek" : "warm",
    duration_s: Math.round(start.duration),
    start_ms: { loadedmetadata: Math.round(start.loadedmetadata), canplay: Math.round(start.canplay),
      playing: Math.round(start.playing), first_sound: Math.round(start.sound) },
    seeks,
    web_process_mb: { idle: idleWeb, max_while_playing: playWeb, above_idle: playWeb - idleWeb },
    get_config_ms: { idle: stats(times.idle), starting: stats(times.start), playing: stats(times.play), seeking: stats(times.seek),
      fetching: stats(times.fetch) },
    resource_fetch_64mib: fetched.error ? fetched : {
      ms: Math.round(fetched.ms), mb_per_s: +(fetched.bytes / 1048576 / (fetched.ms / 1000)).toFixed(1),
      cpu_ms: fetchCpu, web_process_mb_after: memoryMb(pids.web).rss },
  }, null, 2));
} finally {
  clearInterval(sampler);
  await app.close();
  fs.rmSync(wav, { force: true });
}
