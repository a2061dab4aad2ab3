// The sync screen and the crate editor on a drive one of whose folders starts
// failing after the first sync: the run keeps that folder's crate and says
// which folder could not be read, and the editor says so above its tree. The drive is the tests' own FUSE file system whose folders
// answer errors from a table; it is mounted in a mount namespace of its own,
// which the window is started in, while this process writes the drive's files
// and the table where they lie. Needs root to mount.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { installFakeBrowser, root, startApp, startStandin } from "./webdriver.mjs";
import { writeMp3 } from "./fixtures.mjs";
import { startOwned } from "./processes.mjs";
import { configDir, openRoute, reachReady, syncLibrary } from "./flows.mjs";
import { rowsOf, waitForRowOf } from "./crate-tree.mjs";

const faultFs = path.join(root, "build", "orvale_fault_fs");
const canMount = process.getuid?.() === 0 && fs.existsSync("/dev/fuse");
let base;
let holder;
let drivePid;
let standin;
let app;

const backing = () => path.join(base, "backing");
const table = () => path.join(base, "faults");
const music = () => path.join(base, "drive", "Music");
const serato = () => path.join(base, "_Serato_");

function mp3(...segments) {
  writeMp3(path.join(backing(), "Music", ...segments));
}

// A process that makes the namespace, mounts the drive in it and keeps both
// until stopped. The shell tells the drive program's id; the program says
// "mounted" with one byte on fd 3.
async function holdDrive() {
  const script = '"$0" "$1" "$2" 3 "$3" 3>&1 & echo "drive $!"; exec sleep infinity';
  const child = startOwned(
    "unshare",
    ["--mount", "--propagation", "private", "sh", "-c", script, faultFs, backing(), path.join(base, "drive"), table()],
    { stdout: "pipe" },
  );
  let said = Buffer.alloc(0);
  await new Promise((resolve, reject) => {
    child.stdout.on("data", (d) => {
      said = Buffer.concat([said, d]);
      const pid = /drive (\d+)\n/.exec(said.toString("latin1"));
      if (pid) drivePid = Number(pid[1]);
      if (pid && said.includes(1)) resolve();
    });
    child.on("exit", (code) => reject(new Error(`the drive could not be mounted (${code})`)));
  });
  return child;
}

before(async () => {
  if (!canMount) return;
  base = fs.mkdtempSync(path.join(os.tmpdir(), "orvale-failing-drive-"));
  for (const folder of ["backing", "drive", "_Serato_/Subcrates"]) fs.mkdirSync(path.join(base, folder), { recursive: true });
  fs.writeFileSync(table(), "gen 0\n");
  mp3("House", "x.mp3");
  mp3("Techno", "t.mp3");
  holder = await holdDrive();
  fs.rmSync(configDir(), { recursive: true, force: true });
  installFakeBrowser();
  standin = await startStandin();
  app = await startApp({ launcher: ["nsenter", `--target=${holder.pid}`, "--mount"] });
  await reachReady(app);
  await syncLibrary(app, music(), serato());
});
after(async () => {
  if (app) await app.close();
  if (standin) await standin.stop();
  // The namespace, and the drive in it, go with its last process.
  if (drivePid) process.kill(drivePid, "SIGKILL");
  if (holder) await holder.end();
  if (base) fs.rmSync(base, { recursive: true, force: true });
});

// The text of the banner that names the folders a run could not read.
const unreadableBanner = (what) =>
  app.waitFor(
    () =>
      app.execute(
        "return [...document.querySelectorAll('.results-section .banner-error')].map((b) => b.innerText).find((t) => t.includes('não puderam ser lidas'))",
      ),
    { what },
  );

test("a folder that stops answering keeps its crate and is named", { skip: !canMount && "needs root and /dev/fuse" }, async () => {
  const house = path.join(serato(), "Subcrates", "House.crate");
  const kept = fs.readFileSync(house);
  // "gen <n>", then "<kind> <errno> <times> <after> <path>": every opening of the folder fails.
  fs.writeFileSync(table(), "gen 1\nopen 5 0 0 Music/House\n");

  await app.clickButton("Sincronizar com o Serato");
  const banner = await unreadableBanner("the unreadable folder in the sync's answer");
  assert.match(banner, /^1 pasta\(s\) não puderam ser lidas; as playlists delas e as de dentro delas ficaram como estavam\./);
  assert.ok(banner.includes(`${path.join(music(), "House")}: Erro de leitura ou gravação no disco (ele foi desconectado?)`), banner);
  await app.saveScreenshot("sync-unreadable-folder");
  assert.deepEqual(fs.readFileSync(house), kept);
});

test("the crate editor names the folder it could not read and shows its crate as it was", { skip: !canMount && "needs root and /dev/fuse" }, async () => {
  // "gen <n>", then "<kind> <errno> <times> <after> <path>": every opening of the folder fails.
  fs.writeFileSync(table(), "gen 1\nopen 5 0 0 Music/House\n");
  await openRoute(app, "Crates");
  const banner = await unreadableBanner("the unreadable folder above the crate tree");
  assert.match(banner, /^1 pasta\(s\) não puderam ser lidas; as playlists delas aparecem como estavam\./);
  assert.ok(banner.includes(path.join(music(), "House")), banner);
  await waitForRowOf(app, "House");
  assert.ok((await rowsOf(app)).includes("2 x.mp3"), "the kept crate shows its tracks");
  await app.saveScreenshot("crates-unreadable-folder", "Crates");
});
