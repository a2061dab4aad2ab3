// The processes running now, as /proc shows them, and the ones a test file
// starts: each in a process group of its own, its output in a log file, and
// ended, with everything it started, when the test is done with it or the
// test file ends, however it ends.
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");

// One process as /proc/<pid>/stat tells it; null once it is gone or has
// ended and waits to be reaped.
function stat(pid) {
  try {
    const text = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
    // The name, in parentheses, may hold anything; the fields follow its last ")".
    const fields = text.slice(text.lastIndexOf(")") + 2).split(" ");
    const [state, ppid, pgrp] = fields;
    if (state === "Z" || state === "X") return null;
    // Its start time tells it from a later process given the same pid.
    return { pid, ppid: Number(ppid), pgrp: Number(pgrp), started: fields[19] };
  } catch {
    return null;
  }
}

// Each live process with its parent, its process group and its executable;
// those gone meanwhile are left out.
export function processes() {
  const found = [];
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    const p = stat(Number(entry));
    if (!p) continue;
    try {
      found.push({ ...p, exe: fs.readlinkSync(`/proc/${entry}/exe`) });
    } catch {}
  }
  return found;
}

// The web processes started by the process `pid`.
export function webProcessesOf(pid) {
  return processes()
    .filter((p) => p.ppid === pid && p.exe.endsWith("WebKitWebProcess"))
    .map((p) => p.pid);
}

// What a process started by `startOwned` has become: the processes of its
// group, and those they started that left the group, for as long as their
// parents live to show it.
export function treeOf(leader, all = processes()) {
  const tree = new Map(all.filter((p) => p.pgrp === leader || p.pid === leader).map((p) => [p.pid, p]));
  for (let grown = true; grown; ) {
    grown = false;
    for (const p of all) {
      if (!tree.has(p.pid) && tree.has(p.ppid)) {
        tree.set(p.pid, p);
        grown = true;
      }
    }
  }
  return [...tree.values()];
}

// The pids of `tree` running the executable `exe`.
export function running(tree, exe) {
  // An executable already removed is matched by its path as it was.
  const real = fs.existsSync(exe) ? fs.realpathSync(exe) : exe;
  return tree.filter((p) => p.exe === real).map((p) => p.pid);
}

const signal = (pids, sig) => {
  for (const pid of pids) {
    try {
      process.kill(pid, sig);
    } catch {}
  }
};

// How long what a test started has to end on SIGTERM before SIGKILL ends it.
const TERM_GRACE_MS = 15000;

// The groups started and not yet ended, each with the processes seen in it
// (pid and start time), so what left the group is ended too once its parent
// is gone and no longer shows it in the tree.
const owned = new Map();

// The processes of the group of `leader` running now, those seen in it before included.
function remember(leader, all = processes()) {
  const seen = owned.get(leader);
  if (!seen) return [];
  for (const p of treeOf(leader, all)) seen.set(p.pid, p.started);
  for (const [pid, started] of seen) if (stat(pid)?.started !== started) seen.delete(pid);
  return [...seen.keys()];
}

// Looked at twice a second too: what lives that long is known before its
// parent may end and leave it outside the tree.
setInterval(() => {
  if (owned.size === 0) return;
  const all = processes();
  for (const leader of owned.keys()) remember(leader, all);
}, 500).unref();

// Ends the group of `leader` and everything in it: SIGTERM first, SIGKILL
// for what is left after the grace. Answers once none of it runs, or throws
// when something outlived SIGKILL too (it is tried again as the file ends).
export async function endOwned(leader, { graceMs = TERM_GRACE_MS } = {}) {
  if (!owned.has(leader)) return;
  const pause = () => new Promise((r) => setTimeout(r, 50));
  const termEnd = performance.now() + graceMs;
  signal(remember(leader), "SIGTERM");
  while (remember(leader).length && performance.now() < termEnd) await pause();
  const killEnd = performance.now() + 30000;
  for (let left = remember(leader); left.length; left = remember(leader)) {
    if (performance.now() > killEnd) throw new Error(`processes ${left.join(", ")} outlived SIGKILL`);
    signal(left, "SIGKILL");
    await pause();
  }
  owned.delete(leader);
}

// Ends every group still owned at once, as the test file ends.
function endAllNow() {
  for (const leader of owned.keys()) {
    signal(remember(leader), "SIGKILL");
  }
  owned.clear();
}
process.on("exit", endAllNow);
// The runner ends a file that outlives its bound with SIGTERM; the default
// handling would leave what the file started running.
for (const sig of ["SIGTERM", "SIGINT", "SIGHUP"]) {
  process.once(sig, () => {
    endAllNow();
    process.kill(process.pid, sig);
  });
}

const logDir = path.join(root, "artifacts", "window-logs");
const logCounts = new Map();
const testFile = path.basename(process.argv[1] || "window", ".mjs");

// Starts `command` in a process group of its own, its output in a log file
// under artifacts/window-logs/ (`stdout: "pipe"` only where the test reads
// it), never holding the test file's own pipes. The test file does not wait
// for it to end; it is ended by `child.end()`, or when the file ends.
export function startOwned(command, args, { name = path.basename(command), env, stdout = "ignore" } = {}) {
  fs.mkdirSync(logDir, { recursive: true });
  const n = (logCounts.get(name) ?? 0) + 1;
  logCounts.set(name, n);
  const logFile = path.join(logDir, `${testFile}.${name}.${n}.log`);
  const log = fs.openSync(logFile, "w");
  const child = spawn(command, args, {
    detached: true,
    stdio: ["ignore", stdout === "pipe" ? "pipe" : log, log],
    env: env ?? process.env,
  });
  fs.closeSync(log);
  child.unref();
  if (child.pid) owned.set(child.pid, new Map([[child.pid, stat(child.pid)?.started]]));
  child.logFile = logFile;
  child.readLog = () => {
    try {
      return fs.readFileSync(logFile, "utf8");
    } catch {
      return "";
    }
  };
  // The processes it and what it started run now.
  child.tree = () => {
    if (!child.pid) return [];
    const all = processes();
    remember(child.pid, all);
    return treeOf(child.pid, all);
  };
  child.end = (options) => (child.pid ? endOwned(child.pid, options) : Promise.resolve());
  return child;
}
