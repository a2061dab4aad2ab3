// The crate editor on a library on a drive mounted at /media/DJDRIVE, where
// the crates list each track from the drive's top: a track added to another
// crate and a track renamed, applied together. The drive is a ramfs in a
// mount namespace of its own, which the window is started in; the test sees
// it through /proc/<pid>/root. Needs root to mount.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { installFakeBrowser, startApp, startStandin } from "./webdriver.mjs";
import { writeMp3 } from "./fixtures.mjs";
import { startOwned } from "./processes.mjs";
import { configDir, openRoute, reachReady, syncLibrary } from "./flows.mjs";
import { crateFileTracks, dragRowOf, renameRowOf, rowsOf, waitForRowOf } from "./crate-tree.mjs";

const top = "/media/DJDRIVE";
const music = path.join(top, "Music");
const serato = path.join(top, "_Serato_");
const canMount = process.getuid?.() === 0;
let holder;
let standin;
let app;

// The drive as this process sees it: through the namespace's holder.
const seen = (place) => path.join(`/proc/${holder.pid}/root`, place);

function mp3(...segments) {
  writeMp3(seen(path.join(music, ...segments)));
}

// A process that makes the namespace with the drive in it and keeps it until stopped.
async function holdDrive() {
  const script =
    "mount -t tmpfs tmpfs /media && mkdir /media/DJDRIVE && mount -t ramfs DJDRIVE /media/DJDRIVE && echo ready && exec sleep infinity";
  const child = startOwned("unshare", ["--mount", "--propagation", "private", "sh", "-c", script], {
    stdout: "pipe",
  });
  await new Promise((resolve, reject) => {
    child.stdout.on("data", (d) => String(d).includes("ready") && resolve());
    child.on("exit", (code) => reject(new Error(`the drive could not be mounted (${code})`)));
  });
  // The holder is the shell's own process once it execs sleep.
  return child;
}

before(async () => {
  if (!canMount) return;
  holder = await holdDrive();
  fs.rmSync(configDir(), { recursive: true, force: true });
  mp3("Brasileiras", "Forró", "Xote dos Milagres.mp3");
  mp3("Techno", "t.mp3");
  fs.mkdirSync(seen(path.join(serato, "Subcrates")), { recursive: true });
  installFakeBrowser();
  standin = await startStandin();
  app = await startApp({ launcher: ["nsenter", `--target=${holder.pid}`, "--mount"] });
  await reachReady(app);
  await syncLibrary(app, music, serato);
});
after(async () => {
  if (app) await app.close();
  if (standin) await standin.stop();
  if (holder) await holder.end();
});

test("a reference added and a track renamed on a drive", { skip: !canMount && "needs root to mount a drive" }, async () => {
  const crateTracks = (fileName) => crateFileTracks(seen(path.join(serato, "Subcrates", fileName)));
  assert.deepEqual(crateTracks("Brasileiras%%Forró.crate"), ["Music/Brasileiras/Forró/Xote dos Milagres.mp3"]);
  await openRoute(app, "Crates");
  await waitForRowOf(app, "Xote dos Milagres.mp3");
  await dragRowOf(app, "Xote dos Milagres.mp3", "Techno");
  await waitForRowOf(app, "Xote dos Milagres.mp3 (referência)");
  await renameRowOf(app, "t.mp3", "t2", "t2.mp3");
  await app.saveScreenshot("crates-drive");

  await app.clickButton("Aplicar (2)");
  const banner = await app.waitFor(
    () => app.execute("return document.querySelector('.banner-success, .banner-error')?.innerText"),
    { what: "the apply's answer" },
  );
  assert.match(banner, /^Aplicado:/);
  assert.ok(fs.existsSync(seen(path.join(music, "Techno", "t2.mp3"))));
  assert.deepEqual(crateTracks("Techno.crate"), ["Music/Techno/t2.mp3", "Music/Brasileiras/Forró/Xote dos Milagres.mp3"]);
  await app.waitFor(async () => (await rowsOf(app)).includes("2 t2.mp3"), { what: "the reloaded tree" });
});
