// The window's web process ending under a call that waits (a folder dialog
// open): the window loads its page again on its own, what the call waited for
// is settled, and the page works.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import { configDir, focusDialog, startReadyApp } from "./flows.mjs";
import { webProcessesOf } from "./processes.mjs";

let standin;
let app;

before(async () => {
  fs.rmSync(configDir(), { recursive: true, force: true });
  ({ app, standin } = await startReadyApp());
});
after(async () => {
  if (app) {
    // With its session gone the program is ended as a system would end it.
    for (const pid of programPids()) process.kill(pid, "SIGTERM");
    await app.waitFor(() => !programRuns(), { what: "the program's end" });
    await app.close();
  }
  if (standin) await standin.stop();
});

// The web processes the program itself started.
const webProcesses = () => webProcessesOf(programPids()[0]);

const dialogShown = (title) => {
  try {
    execFileSync("xdotool", ["search", "--onlyvisible", "--name", title]);
    return true;
  } catch {
    return false;
  }
};

// The start-up calls the stand-in has answered so far: each page that loads
// makes one, through the program.
const bootstraps = async () =>
  (await (await fetch(`${standin.url}/standin/received`)).json()).bootstraps;

// The program this test started, not another run of the same build.
const programPids = () => app.programPids();
const programRuns = () => programPids().length > 0;

// The names of the threads of the process `pid`.
const threadNames = (pid) =>
  fs.readdirSync(`/proc/${pid}/task`).map((t) => {
    try {
      return fs.readFileSync(`/proc/${pid}/task/${t}/comm`, "utf8").trim();
    } catch {
      return ""; // ended meanwhile
    }
  });

// This session's GL is Mesa's software one, in which WebKit's GPU painting
// crashed the page's process: here the page is painted on the CPU.
test("under software GL the page is painted on the CPU, never through GL", async () => {
  await app.waitForScreen();
  const [page] = webProcesses();
  assert.ok(page, "the window's web process");
  const names = threadNames(page);
  assert.ok(names.includes("SkiaCPUWorker"), names.join(", "));
  assert.ok(!names.includes("SkiaGPUWorker"), names.join(", "));
});

// WebKit ends the automation session when the page's web process ends, so
// from the crash on the window is watched from outside: its processes, its
// dialogs and the calls its page makes.
test("a web process that crashes under a waiting call: the page comes back and works", async () => {
  const title = "Selecionar pasta de músicas";
  await app.saveScreenshot("page-before-web-process-crash");
  await app.execute(
    `window.webkit.messageHandlers.orvale.postMessage({ cmd: "pick_music_folder", args: {} });`,
  );
  focusDialog(title);
  const before = await bootstraps();
  const [crashed] = webProcesses();
  assert.ok(crashed, "the window's web process");
  // WebKit's own fault handler takes a SIGSEGV sent from outside in its
  // stride; SIGKILL ends the process as a crash does.
  process.kill(crashed, "SIGKILL");

  const [fresh] = await app.waitFor(() => {
    const now = webProcesses().filter((pid) => pid !== crashed);
    return now.length ? now : null;
  }, { what: "a new web process" });
  // The call's dialog went with its page: its answer has no page to go to.
  await app.waitFor(() => !dialogShown(title), { what: "the dialog of the crashed page to close" });
  // The new page asked the core for its start-up state, and the core the service.
  await app.waitFor(async () => (await bootstraps()) > before, { what: "the new page's first command" });
  assert.ok(programRuns(), "the program runs on");
  assert.deepEqual(webProcesses(), [fresh], "the new page's process lives");
});
