// A page whose web process keeps ending before it has loaded: once the window
// has tried it again a few times it says, in its own native message, that the
// page stopped, and the user tries again or closes the window from there.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { binary, root, startApp, startStandin } from "./webdriver.mjs";
import { webProcessesOf } from "./processes.mjs";
import { visibleWindows } from "./flows.mjs";

// The program beside its own web process extension and one that ends every
// web process before its page loads while the marker file exists.
const dir = fs.mkdtempSync(path.join(os.tmpdir(), "orvale-stopped-"));
const program = path.join(dir, "orvale");
const marker = path.join(dir, "ending-pages");
const endings = () => (fs.existsSync(marker) ? fs.readFileSync(marker, "utf8").split("\n").length - 1 : null);

let standin;
before(async () => {
  fs.copyFileSync(binary, program);
  fs.chmodSync(program, 0o755);
  fs.mkdirSync(path.join(dir, "web-extensions"));
  for (const [from, name] of [
    [path.join(root, "build", "web-extensions", "orvale_web_extension.so"), "orvale_web_extension.so"],
    [path.join(root, "build", "test-fixtures", "orvale_dying_web_extension.so"), "orvale_dying_web_extension.so"],
  ])
    fs.copyFileSync(from, path.join(dir, "web-extensions", name));
  standin = await startStandin();
});
after(async () => {
  if (standin) await standin.stop();
  fs.rmSync(dir, { recursive: true, force: true });
});

const bootstraps = async () =>
  (await (await fetch(`${standin.url}/standin/received`)).json()).bootstraps;

const shot = path.join(root, "tests", "window", "window_shot.py");

// The window as X draws it, native widgets and all, where screenshots are
// looked at.
function windowShot(name) {
  const [win] = visibleWindows("Orvale");
  const out = path.join(root, "artifacts", "screenshots", `${name}.png`);
  fs.mkdirSync(path.dirname(out), { recursive: true });
  execFileSync("python3", [shot, String(win), out]);
  return out;
}

// The shares of the window's pixels in GTK's own plain window colour, on
// which the message is drawn and the page never is, and in the colour of
// the message's "Tentar novamente".
function shares() {
  const [win] = visibleWindows("Orvale");
  const out = path.join(dir, "probe.png");
  const printed = execFileSync("python3", [shot, String(win), out, "f6f5f4", "2379e2"], { encoding: "utf8" });
  const [plain, tryAgain] = printed.trim().split("\n").map(Number);
  return { plain, tryAgain };
}
const messageShown = () => {
  const { plain, tryAgain } = shares();
  return plain > 0.5 && tryAgain > 0.0003;
};

async function startEnding() {
  fs.writeFileSync(marker, "");
  return startApp({ program, env: { ORVALE_TEST_DYING_PAGE: marker }, loaded: false });
}

// The message comes once the fourth page in a row has ended unloaded.
async function waitForMessage(app, endingsBefore) {
  await app.waitFor(() => endings() >= endingsBefore + 4, { what: "four pages to end before they load" });
  await app.waitFor(messageShown, { what: "the message that the page stopped" });
  assert.equal(endings(), endingsBefore + 4, "no page is tried again by itself after the fourth");
  assert.equal(app.programPids().length, 1, "the program runs on");
}

test("a page that keeps ending says so, and 'Tentar novamente' brings it back", async () => {
  const app = await startEnding();
  try {
    await waitForMessage(app, 0);
    windowShot("page-stopped-message");
    // The keyboard is on "Tentar novamente": Enter tries again, from a fresh count.
    const [win] = visibleWindows("Orvale");
    execFileSync("xdotool", ["windowfocus", "--sync", win]);
    execFileSync("xdotool", ["key", "Return"]);
    await waitForMessage(app, 4);

    // Once the page can load again, trying again loads it and it works.
    fs.rmSync(marker);
    const before = await bootstraps();
    execFileSync("xdotool", ["windowfocus", "--sync", win]);
    execFileSync("xdotool", ["key", "Return"]);
    await app.waitFor(async () => (await bootstraps()) > before, { what: "the page's first command" });
    await app.waitFor(() => shares().plain < 0.5, { what: "the page in the window again" });
    windowShot("page-stopped-tried-again");
    assert.equal(webProcessesOf(app.programPids()[0]).length, 1, "the page's web process lives");
  } finally {
    for (const pid of app.programPids()) process.kill(pid, "SIGTERM");
    await app.waitFor(() => app.programPids().length === 0, { what: "the program's end" });
    await app.close();
  }
});

test("'Fechar' in the message closes the window and ends the program", async () => {
  const app = await startEnding();
  try {
    await waitForMessage(app, 0);
    const [win] = visibleWindows("Orvale");
    execFileSync("xdotool", ["windowfocus", "--sync", win]);
    execFileSync("xdotool", ["key", "Tab", "Return"]);
    await app.waitFor(() => app.programPids().length === 0, { what: "the program to end" });
  } finally {
    await app.close();
  }
});
