// The web process's memory and the time from click to painted while "Preview"
// of a 100,000-track library is clicked about once a second on the sync
// screen, as a user goes over it, for each way of handing the answer to the
// page, builds alternated in the same run:
// - "argument": the program itself, a large answer the argument of a function
//   whose text never changes;
// - "script": the program built to put every answer inside a script
//   (build/bench-script-answers/orvale);
// - "url" (when a build is given): an older program whose page fetched a large
//   answer from orvale://localhost/answers/<n>.
// For each: the size when idle on the screen, the peak over the previews (the
// kernel's high-water mark, reset once idle), the size after each and at the
// end, and click -> painted for each preview.
// Run under tools/with-session.sh --x11 node bench/preview_sync_memory_window.mjs [previews] [rounds] [url-build]
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { binary, installFakeBrowser, root, startApp, startStandin } from "../tests/window/webdriver.mjs";
import { openRoute, reachReady } from "../tests/window/flows.mjs";
import { clickPreviewToPainted } from "./preview_click.mjs";
import { memoryMb, programPids } from "./process_memory.mjs";

const previews = Number(process.argv[2] ?? 20);
const rounds = Number(process.argv[3] ?? 2);
const urlBuild = process.argv[4];
const libraryRoot = path.join("/tmp", "orvale-bench-sync-100000");
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

const builds = { argument: binary, script: path.join(root, "build", "bench-script-answers", "orvale") };
if (urlBuild) builds.url = path.resolve(urlBuild);
for (const program of Object.values(builds))
  if (!fs.existsSync(program)) throw new Error(`no program at ${program}`);

// bench_sync_library builds the library on its first run and keeps it.
if (!fs.existsSync(path.join(libraryRoot, "complete"))) {
  execFileSync(path.join(root, "build", "bench_sync_library"),
    ["--benchmark_filter=BM_PreviewSync/synced:0/json:0$", "--benchmark_repetitions=1"],
    { stdio: "ignore" });
}
const serato = path.join(libraryRoot, "serato-memory");
fs.mkdirSync(serato, { recursive: true });

async function measure(program) {
  const app = await startApp({ program });
  try {
    await reachReady(app);
    const config = await app.invoke("get_config");
    await app.invoke("save_config", { config: { ...config.value,
      music_library_path: path.join(libraryRoot, "Music"), serato_library_path: serato } });
    await openRoute(app, "Sincronização");
    const { web } = programPids(app);
    await pause(3000);
    const idle = memoryMb(web).rss;
    // From here on the high-water mark is the peak of the previews alone.
    fs.writeFileSync(`/proc/${web}/clear_refs`, "5");

    const after = [];
    const painted = [];
    for (let i = 0; i < previews; i++) {
      const started = Date.now();
      const shown = await clickPreviewToPainted(app);
      if (shown.error) throw new Error(`the preview failed: ${shown.error}`);
      painted.push(Math.round(shown.ms));
      after.push(memoryMb(web).rss);
      await pause(Math.max(0, 1000 - (Date.now() - started)));
    }
    const peak = memoryMb(web).peak;
    await pause(5000);
    return { idle, peak, peak_above_idle: peak - idle, after_each: after,
      five_seconds_later: memoryMb(web).rss, click_to_painted_ms: painted };
  } finally {
    await app.close();
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const mean = (values) => Math.round(values.reduce((a, b) => a + b, 0) / values.length);

installFakeBrowser();
const standin = await startStandin();
const runs = Object.fromEntries(Object.keys(builds).map((name) => [name, []]));
try {
  const names = Object.keys(builds);
  for (let round = 0; round < rounds; round++) {
    // Each round in the other order, so neither build always runs first.
    const order = round % 2 ? [...names].reverse() : names;
    for (const name of order) runs[name].push(await measure(builds[name]));
  }
} finally {
  await standin.stop();
}

// Previews 2 to N: the first one also warms what every later one finds warm.
const later = (run) => run.click_to_painted_ms.slice(1);
const summary = Object.fromEntries(Object.entries(runs).map(([name, list]) => [name, {
  click_to_painted_ms_previews_2_on: { median: median(list.flatMap(later)), mean: mean(list.flatMap(later)),
    per_round_median: list.map((run) => median(later(run))) },
  peak_above_idle_mb: list.map((run) => run.peak_above_idle),
}]));
const ratio = (name) => Number((summary[name].click_to_painted_ms_previews_2_on.median /
  summary.script.click_to_painted_ms_previews_2_on.median).toFixed(2));
console.log(JSON.stringify({
  tracks: 100000, previews, rounds,
  summary,
  median_click_to_painted_vs_script: Object.fromEntries(Object.keys(builds).map((name) => [name, ratio(name)])),
  runs,
}, null, 2));
