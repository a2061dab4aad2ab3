// preview_sync at 100,000 tracks through the real window, beside the same
// planning in its own process (bench_sync_library), with the program's memory.
// Run under tools/with-session.sh --x11 node bench/preview_sync_window.mjs [runs]
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { root, startApp } from "../tests/window/webdriver.mjs";

const runs = Number(process.argv[2] ?? 5);
const benchBinary = path.join(root, "build", "bench_sync_library");
// bench_sync_library builds this library on its first run and keeps it.
const libraryRoot = path.join("/tmp", "orvale-bench-sync-100000");

function inProcessPlanning() {
  const out = execFileSync(
    benchBinary,
    ["--benchmark_filter=BM_PreviewSync/synced:0/json:0$", `--benchmark_repetitions=${runs}`,
      "--benchmark_format=json"],
    { encoding: "utf8", maxBuffer: 1 << 24 },
  );
  const rows = JSON.parse(out).benchmarks.filter((b) => b.aggregate_name === "median");
  return rows[0].real_time;
}

// The program itself, not the driver or WebKit's own processes.
function programPid() {
  const binary = fs.realpathSync(path.join(root, "build", "orvale"));
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (fs.readlinkSync(`/proc/${entry}/exe`) === binary) return Number(entry);
    } catch {}
  }
  throw new Error("the program is not running");
}

function memoryMb(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, "utf8");
  const kb = (key) => Number(status.match(new RegExp(`^${key}:\\s+(\\d+)`, "m"))[1]);
  return { rss: Math.round(kb("VmRSS") / 1024), peak: Math.round(kb("VmHWM") / 1024) };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const planningMs = inProcessPlanning();
const serato = path.join(libraryRoot, "serato-preview");
fs.mkdirSync(serato, { recursive: true });
const request = { music_library_path: path.join(libraryRoot, "Music"), serato_library_path: serato,
  sort_alphabetically: true };

const app = await startApp();
try {
  const pid = programPid();
  const before = memoryMb(pid);
  const samples = [];
  for (let i = 0; i < runs; i++) {
    // As the page does it: the command, then its reply parsed.
    const sample = await app.executeAsync(
      `const done = arguments[arguments.length - 1];
       const t = performance.now();
       window.webkit.messageHandlers.orvale.postMessage({ cmd: "preview_sync", args: { request: arguments[0] } })
         .then((text) => {
           const received = performance.now() - t;
           const reply = JSON.parse(text);
           done({ ms: performance.now() - t, received, bytes: text.length, ok: reply.ok,
                  changes: reply.ok ? reply.value.changes.length : reply.error });
         });`,
      [request],
    );
    if (sample.ok !== true) throw new Error(`preview_sync failed: ${sample.changes}`);
    samples.push({ ...sample, memory: memoryMb(pid) });
  }
  const windowMs = median(samples.map((s) => s.ms));
  console.log(JSON.stringify({
    tracks: 100000,
    answer_chars: samples[0].bytes,
    in_process_planning_ms: +planningMs.toFixed(1),
    window_preview_ms: { median: +windowMs.toFixed(1), each: samples.map((s) => Math.round(s.ms)),
      reply_received_at: samples.map((s) => Math.round(s.received)) },
    window_over_in_process: +(windowMs / planningMs).toFixed(2),
    program_memory_mb: { before, after_each: samples.map((s) => s.memory) },
  }, null, 2));
} finally {
  await app.close();
}
