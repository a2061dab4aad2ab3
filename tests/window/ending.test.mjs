// A window test file ends whatever its program does, and leaves nothing of
// what it started running: a driver killed under its program, a program that
// hangs while its test waits for ever, a session nobody closed.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { processes, startOwned } from "./processes.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const planted = path.join(here, "fixtures", "planted-session.mjs");

// The limits only guard against a hang.
async function until(fn, what, timeoutMs = 120000) {
  const end = performance.now() + timeoutMs;
  while (!fn()) {
    if (performance.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// The processes of `record` still running: the same pid started at the same time.
function stillRunning(record) {
  const now = new Map(processes().map((p) => [p.pid, p]));
  return record.filter((p) => now.get(p.pid)?.started === p.started);
}

const cases = [
  { scenario: "driver-killed", ends: "by itself" },
  { scenario: "left-open", ends: "by itself" },
  // The runner ends a file past its bound with SIGTERM; sent here as soon as
  // the file waits, rather than after a bound's worth of time.
  { scenario: "program-hangs", ends: "by SIGTERM" },
];

for (const { scenario, ends } of cases) {
  test(`a test file whose session goes wrong (${scenario}) ends ${ends} and leaves nothing running`, async () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "orvale-planted-"));
    const record = path.join(dir, "record.json");
    const env = { ...process.env, ORVALE_PLANTED_SCENARIO: scenario, ORVALE_PLANTED_RECORD: record };
    // Run on its own, not as a file of the runner this test may run under.
    delete env.NODE_TEST_CONTEXT;
    const file = startOwned(process.execPath, [planted], { name: `planted-${scenario}`, env });
    try {
      const exited = new Promise((r) => file.once("exit", (code, signal) => r({ code, signal })));
      let ended = null;
      exited.then((e) => (ended = e));
      if (ends === "by SIGTERM") {
        await until(() => fs.existsSync(`${record}.waiting`) || ended, "the planted file to wait");
        assert.equal(ended, null, `the planted file waits: ${file.readLog()}`);
        process.kill(file.pid, "SIGTERM");
      }
      await until(() => ended, "the planted file to end");
      const tree = JSON.parse(fs.readFileSync(record, "utf8"));
      assert.ok(tree.some((p) => p.exe.endsWith("/build/orvale")), "the program ran");
      assert.ok(tree.some((p) => p.exe.endsWith("WebKitWebProcess")), "its web process ran");
      if (ends === "by itself") assert.equal(ended.code, 0, file.readLog());
      // SIGKILL takes its moment to land.
      await until(() => stillRunning(tree).length === 0, `the end of ${JSON.stringify(stillRunning(tree))}`, 30000);
    } finally {
      await file.end();
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
}
