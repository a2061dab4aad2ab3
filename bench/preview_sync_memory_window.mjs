// The web process's memory while "Preview" of a 100,000-track library is
// clicked about once a second on the sync screen, as a user goes over it:
// its size when idle on the screen, its peak over the previews (the kernel's
// high-water mark, reset once idle), and its size after each and at the end.
// Run under tools/with-session.sh --x11 node bench/preview_sync_memory_window.mjs [previews]
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { installFakeBrowser, root, startApp, startStandin } from "../tests/window/webdriver.mjs";
import { openRoute, reachReady } from "../tests/window/flows.mjs";
import { clickPreviewToPainted } from "./preview_click.mjs";
import { memoryMb, programPids } from "./process_memory.mjs";

const previews = Number(process.argv[2] ?? 20);
const libraryRoot = path.join("/tmp", "orvale-bench-sync-100000");
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// bench_sync_library builds the library on its first run and keeps it.
if (!fs.existsSync(path.join(libraryRoot, "complete"))) {
  execFileSync(path.join(root, "build", "bench_sync_library"),
    ["--benchmark_filter=BM_PreviewSync/synced:0/json:0$", "--benchmark_repetitions=1"],
    { stdio: "ignore" });
}
const serato = path.join(libraryRoot, "serato-memory");
fs.mkdirSync(serato, { recursive: true });

installFakeBrowser();
const standin = await startStandin();
const app = await startApp();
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
  console.log(JSON.stringify({
    tracks: 100000,
    previews,
    web_process_mb: { idle, peak, peak_above_idle: peak - idle, after_each: after,
      five_seconds_later: memoryMb(web).rss },
    click_to_painted_ms: painted,
  }, null, 2));
} finally {
  await app.close();
  await standin.stop();
}
