// The processes running now, as /proc shows them.
import fs from "node:fs";

// Each process with its parent and executable; those gone meanwhile are left out.
export function processes() {
  const found = [];
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const status = fs.readFileSync(`/proc/${entry}/status`, "utf8");
      found.push({
        pid: Number(entry),
        ppid: Number(status.match(/^PPid:\s+(\d+)/m)[1]),
        exe: fs.readlinkSync(`/proc/${entry}/exe`),
      });
    } catch {}
  }
  return found;
}

// The pids of the processes running the executable `exe`.
export function pidsRunning(exe) {
  // An executable already removed is matched by its path as it was.
  const real = fs.existsSync(exe) ? fs.realpathSync(exe) : exe;
  return processes().filter((p) => p.exe === real).map((p) => p.pid);
}

// The web processes started by the process `pid`.
export function webProcessesOf(pid) {
  return processes()
    .filter((p) => p.ppid === pid && p.exe.endsWith("WebKitWebProcess"))
    .map((p) => p.pid);
}
