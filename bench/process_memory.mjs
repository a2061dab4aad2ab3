// The program's processes as /proc shows them, for the window benches.
import fs from "node:fs";
import { webProcessesOf } from "../tests/window/processes.mjs";

// The program the session `app` started and the web process it started for the window.
export function programPids(app) {
  const [program] = app.programPids();
  if (!program) throw new Error("the program is not running");
  return { program, web: webProcessesOf(program)[0] };
}

// Resident and peak resident memory, in MB.
export function memoryMb(pid) {
  if (!pid) return null;
  const status = fs.readFileSync(`/proc/${pid}/status`, "utf8");
  const kb = (key) => Number(status.match(new RegExp(`^${key}:\\s+(\\d+)`, "m"))[1]);
  return { rss: Math.round(kb("VmRSS") / 1024), peak: Math.round(kb("VmHWM") / 1024) };
}

// Pages the process has touched for the first time so far (minor faults):
// where a fresh page is dear, as on some virtual machines, they take much of
// a large answer's time.
export function freshPages(pid) {
  if (!pid) return null;
  const fields = fs.readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
  return Number(fields[7]);
}

// CPU time (user + system) the process has used so far, in ms.
export function cpuMs(pid) {
  const fields = fs.readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
  return ((Number(fields[11]) + Number(fields[12])) * 1000) / 100;
}
