// YouTube links from the page in the real window, through the test build
// whose yt-dlp is the stand-in: a link that is not YouTube's is refused, and
// a download reports its stages in order and leaves its MP3.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { invokeWatching } from "./flows.mjs";
import { root, startApp, testAppBinary } from "./webdriver.mjs";

const home = process.env.HOME;
const scenario = path.join(home, "yt-dlp-scenario");
const downloads = path.join(home, "Downloads");
let app;

before(async () => {
  fs.mkdirSync(scenario, { recursive: true });
  fs.mkdirSync(downloads, { recursive: true });
  const metadata = { title: "Faixa de Teste", uploader: "Canal Orvale", abr: 129.9, acodec: "mp4a.40.2" };
  fs.writeFileSync(path.join(scenario, "metadata.stdout"), JSON.stringify(metadata) + "\n");
  fs.writeFileSync(
    path.join(scenario, "download.stdout"),
    [
      "[download] Destination: audio.m4a",
      "[download]   0.0% of    1.00MiB at  Unknown B/s ETA Unknown",
      "[download]  42.4% of    1.00MiB at    1.21MiB/s ETA 00:01",
      "[download] 100% of    1.00MiB in 00:00:01 at 1.40MiB/s",
    ].join("\n") + "\n",
  );
  execFileSync(path.join(root, "build", "window_m4a_fixture"), [path.join(scenario, "download.audio"), "2"]);
  app = await startApp({ program: testAppBinary, env: { ORVALE_YTDLP_SCENARIO: scenario } });
});
after(async () => {
  if (app) await app.close();
});

test("check_youtube_quality refuses a link that is not YouTube's", async () => {
  const reply = await app.invoke("check_youtube_quality", { url: "https://vimeo.com/76979871" });
  assert.deepEqual(reply, { ok: false, error: "O link informado não parece ser um link do YouTube." });
  assert.equal(fs.readdirSync(scenario).filter((f) => f.startsWith("call-")).length, 0);
});

test("download_from_youtube reports its stages in order and leaves the MP3", async () => {
  const request = { url: "https://www.youtube.com/watch?v=orvale00001", destination_folder: downloads };
  const { reply, seen } = await invokeWatching(
    app,
    "download_from_youtube",
    { request },
    "youtube-download-progress",
  );
  assert.equal(reply.ok, true, JSON.stringify(reply));
  const file = path.join(downloads, "Canal Orvale - Faixa de Teste.mp3");
  assert.deepEqual(reply.value, {
    file_path: file,
    title: "Faixa de Teste",
    artist: "Canal Orvale",
    mp3_bitrate_kbps: 192,
  });
  assert.deepEqual(seen, [
    { phase: "resolving_info", current: 0, total: 0 },
    { phase: "downloading", current: 0, total: 100 },
    { phase: "downloading", current: 42, total: 100 },
    { phase: "downloading", current: 100, total: 100 },
    { phase: "converting", current: 0, total: 0 },
    { phase: "done", current: 100, total: 100 },
  ]);
  assert.ok(fs.statSync(file).size > 0);
  assert.deepEqual(fs.readdirSync(downloads), ["Canal Orvale - Faixa de Teste.mp3"]);
});
