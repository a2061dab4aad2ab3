// The window's web process killed, round after round: the time until the new
// page's first command reaches the core (through the web service stand-in,
// which each page's start-up call reaches), and how long the new web process
// holds the socket on which it sends WebKit its process id. WebKit ends the
// whole program (g_error "readPIDFromPeer") when a new web process dies
// before it has sent it, which no program of WebKit's can prevent.
// Run under tools/with-session.sh --x11 node bench/page_process_window.mjs [rounds]
import fs from "node:fs";
import { installFakeBrowser, startApp, startStandin } from "../tests/window/webdriver.mjs";
import { webProcessesOf } from "../tests/window/processes.mjs";

const rounds = Number(process.argv[2] ?? 10);
const nap = (ms) => Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, ms);
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

installFakeBrowser();
const standin = await startStandin();
const app = await startApp();
const bootstraps = async () => (await (await fetch(`${standin.url}/standin/received`)).json()).bootstraps;
const [program] = app.programPids();

// The program's new web process, once it runs WebKit's own executable.
function newWebProcess(old) {
  for (;;) {
    try {
      const kids = fs.readFileSync(`/proc/${program}/task/${program}/children`, "utf8").trim().split(/\s+/);
      for (const kid of kids.map(Number)) {
        if (kid === old) continue;
        const argv = fs.readFileSync(`/proc/${kid}/cmdline`, "utf8").split("\0");
        if (argv[0].endsWith("WebKitWebProcess") && argv.length >= 4)
          return { pid: kid, pidSocket: argv[3], seen: performance.now() };
      }
    } catch {}
    nap(1);
  }
}

const back = [];
const pidSocketHeld = [];
try {
  for (let round = 0; round < rounds; round++) {
    await pause(2000);
    const [old] = webProcessesOf(program);
    const before = await bootstraps();
    const killed = performance.now();
    process.kill(old, "SIGKILL");
    const fresh = newWebProcess(old);
    while (fs.existsSync(`/proc/${fresh.pid}/fd/${fresh.pidSocket}`)) nap(1);
    pidSocketHeld.push(Math.round(performance.now() - fresh.seen));
    while ((await bootstraps()) <= before) await pause(5);
    back.push(Math.round(performance.now() - killed));
  }
  console.log(JSON.stringify({
    rounds,
    killed_to_first_command_ms: back,
    new_web_process_holds_pid_socket_ms: pidSocketHeld,
    program_alive: app.programPids().length > 0,
  }, null, 2));
} finally {
  await app.close();
  await standin.stop();
}
