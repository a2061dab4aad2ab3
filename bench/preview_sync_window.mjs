// preview_sync at 100,000 tracks through the real window, beside the same
// planning in its own process (bench_sync_library): the bridge call alone, and
// the screen's "Preview" from the click to the painted list; with the memory
// of the program and of its web process after each preview, and the pages
// each touched afresh for it.
// Run under tools/with-session.sh --x11 node bench/preview_sync_window.mjs [previews]
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { installFakeBrowser, root, startApp, startStandin } from "../tests/window/webdriver.mjs";
import { openRoute, reachReady } from "../tests/window/flows.mjs";
import { clickPreviewToPainted } from "./preview_click.mjs";
import { freshPages, memoryMb, programPids } from "./process_memory.mjs";

const runs = Number(process.argv[2] ?? 5);
const benchBinary = path.join(root, "build", "bench_sync_library");
// bench_sync_library builds this library on its first run and keeps it.
const libraryRoot = path.join("/tmp", "orvale-bench-sync-100000");

// The median of bench_sync_library's own repetitions of the planning alone.
function inProcessPlanningMs() {
  const out = execFileSync(
    benchBinary,
    ["--benchmark_filter=BM_PreviewSync/synced:0/json:0$", `--benchmark_repetitions=${runs}`,
      "--benchmark_format=json"],
    { encoding: "utf8", maxBuffer: 1 << 24 },
  );
  return JSON.parse(out).benchmarks.find((b) => b.aggregate_name === "median").real_time;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const planningMs = inProcessPlanningMs();
const serato = path.join(libraryRoot, "serato-preview");
fs.mkdirSync(serato, { recursive: true });
const request = { music_library_path: path.join(libraryRoot, "Music"), serato_library_path: serato,
  sort_alphabetically: true };

installFakeBrowser();
const standin = await startStandin();
const app = await startApp();
try {
  const pids = programPids(app);
  const before = { program: memoryMb(pids.program), web: memoryMb(pids.web) };
  const samples = [];
  for (let i = 0; i < runs; i++) {
    const pagesBefore = { program: freshPages(pids.program), web: freshPages(pids.web) };
    // As the page does it: the command, then its answer parsed.
    const sample = await app.executeAsync(
      `const done = arguments[arguments.length - 1];
       const t = performance.now();
       window.webkit.messageHandlers.orvale.postMessage({ cmd: "preview_sync", args: { request: arguments[0] } })
         .then((text) => {
           const received = performance.now() - t;
           const reply = JSON.parse(text);
           done({ ms: performance.now() - t, received, chars: text.length, ok: reply.ok,
                  error: reply.ok ? null : reply.error });
         });`,
      [request],
    );
    if (sample.ok !== true) throw new Error(`preview_sync failed: ${sample.error}`);
    samples.push({ ...sample, program: memoryMb(pids.program), web: memoryMb(pids.web),
      fresh: { program: freshPages(pids.program) - pagesBefore.program,
               web: pids.web ? freshPages(pids.web) - pagesBefore.web : null } });
  }
  const windowMs = median(samples.map((s) => s.ms));

  await reachReady(app);
  const config = await app.invoke("get_config");
  await app.invoke("save_config", { config: { ...config.value, ...request } });
  await openRoute(app, "Sincronização");
  const painted = [];
  for (let i = 0; i < runs; i++) {
    const sample = await clickPreviewToPainted(app);
    if (sample.error) throw new Error(`the preview failed: ${sample.error}`);
    painted.push(sample);
  }
  const paintedMs = median(painted.map((s) => s.ms));
  console.log(JSON.stringify({
    tracks: 100000,
    answer_chars: samples[0].chars,
    in_process_planning_ms: +planningMs.toFixed(1),
    click_to_painted_ms: +paintedMs.toFixed(1),
    painted_over_in_process: +(paintedMs / planningMs).toFixed(2),
    painted_each_ms: painted.map((s) => Math.round(s.ms)),
    rows_in_document: painted[0].rows,
    bridge_call_ms: +windowMs.toFixed(1),
    bridge_over_in_process: +(windowMs / planningMs).toFixed(2),
    window_each_ms: samples.map((s) => Math.round(s.ms)),
    of_which_answer_received_ms: samples.map((s) => Math.round(s.received)),
    fresh_pages_each: samples.map((s) => s.fresh),
    program_mb: { before: before.program, after_each: samples.map((s) => s.program) },
    web_process_mb: { before: before.web, after_each: samples.map((s) => s.web) },
  }));
} finally {
  await app.close();
  await standin.stop();
}
