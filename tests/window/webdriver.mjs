// A small WebDriver client for WebKitWebDriver driving the real build/orvale.
import net from "node:net";
import path from "node:path";
import fs from "node:fs";
import { fileURLToPath } from "node:url";
import { running, startOwned } from "./processes.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, "../..");
export const binary = path.join(root, "build", "orvale");

function freePort() {
  return new Promise((resolve, reject) => {
    const srv = net.createServer();
    srv.listen(0, "127.0.0.1", () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
    srv.on("error", reject);
  });
}

// The limit only guards against a hang: a loaded machine may take its time.
// Deadlines go by the monotonic clock: a virtual machine's wall clock may
// jump a minute ahead at once and end a wait that had only begun.
async function waitFor(fn, { timeoutMs = 60000, intervalMs = 100, what = "condition" } = {}) {
  const end = performance.now() + timeoutMs;
  let last;
  while (performance.now() < end) {
    try {
      const v = await fn();
      if (v) return v;
    } catch (e) {
      last = e;
    }
    await new Promise((r) => setTimeout(r, intervalMs));
  }
  throw new Error(`timed out waiting for ${what}${last ? `: ${last.message}` : ""}`);
}

// True once the current screen shows its heading (or logo) and has finished
// loading; arguments[0] is the heading's text or null.
const SCREEN_DRAWN = `
  const want = arguments[0];
  const main = document.querySelector("main.screen");
  if (!main) return false;
  const mark = main.querySelector(".screen-header h2") || main.querySelector("h2") || main.querySelector("img.home-logo");
  if (!mark || (want !== null && mark.textContent.trim() !== want)) return false;
  const box = mark.getBoundingClientRect();
  if (box.width === 0 || box.height === 0) return false;
  if ([...main.querySelectorAll("p")].some((p) => p.textContent.trim() === "Carregando…")) return false;
  return [...document.images].every((img) => img.complete && img.naturalWidth > 0);
`;

export class Session {
  constructor(base, id, driver, program) {
    this.base = base;
    this.id = id;
    this.driver = driver;
    this.program = program;
  }

  // The program this session started, and only it: another run of the same
  // build elsewhere on the machine is none of the test's business.
  programPids() {
    return running(this.driver.tree(), this.program);
  }

  async request(method, route, body) {
    const res = await fetch(`${this.base}/session/${this.id}${route}`, {
      method,
      headers: { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await res.json();
    if (!res.ok) throw new Error(`${method} ${route}: ${JSON.stringify(json.value)}`);
    return json.value;
  }

  title() {
    return this.request("GET", "/title");
  }
  windowRect() {
    return this.request("GET", "/window/rect");
  }
  execute(script, args = []) {
    return this.request("POST", "/execute/sync", { script, args });
  }
  executeAsync(script, args = []) {
    return this.request("POST", "/execute/async", { script, args });
  }
  screenshot() {
    return this.request("GET", "/screenshot");
  }

  // Invokes a command through the page's bridge; answers the raw reply object.
  invokeRaw(message) {
    return this.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.webkit.messageHandlers.orvale.postMessage(arguments[0])
         .then((text) => done(JSON.parse(text)), (e) => done({ thrown: String(e) }));`,
      [message],
    );
  }
  invoke(cmd, args = {}) {
    return this.invokeRaw({ cmd, args });
  }

  waitFor(fn, opts) {
    return waitFor(fn, opts);
  }

  async find(using, value) {
    const found = await this.request("POST", "/elements", { using, value });
    return found.map((e) => Object.values(e)[0]);
  }
  // The visible text of the page body.
  bodyText() {
    return this.execute("return document.body.innerText");
  }
  async waitForText(text, opts = {}) {
    return waitFor(async () => (await this.bodyText()).includes(text), { what: `the text "${text}"`, ...opts });
  }
  // Clicks the first enabled button whose text is `text`, once there is one
  // (a busy button that keeps the focus is out of use too).
  async clickButton(text, opts = {}) {
    const xpath = `//button[normalize-space(.)=${JSON.stringify(text)} and not(@disabled) and not(@aria-disabled='true')]`;
    const [id] = await waitFor(async () => {
      const ids = await this.find("xpath", xpath);
      return ids.length ? ids : null;
    }, { what: `the button "${text}"`, ...opts });
    await this.request("POST", `/element/${id}/click`, {});
  }
  async clickCss(css) {
    const [id] = await waitFor(async () => {
      const ids = await this.find("css selector", css);
      return ids.length ? ids : null;
    }, { what: css });
    await this.request("POST", `/element/${id}/click`, {});
  }
  // Types into the control of the field labelled `label`.
  async typeIntoField(label, text) {
    const xpath = `//div[contains(@class,'field')][.//label[normalize-space(.)=${JSON.stringify(label)}]]//input`;
    const [id] = await waitFor(async () => {
      const ids = await this.find("xpath", xpath);
      return ids.length ? ids : null;
    }, { what: `the field ${label}` });
    // The content area scrolls, not the page: bring the field into it first,
    // as the user's wheel would, or the driver may find it out of view.
    await this.execute("arguments[0].scrollIntoView({ block: 'nearest' })", [{ "element-6066-11e4-a52e-4f735466cecf": id }]);
    await this.request("POST", `/element/${id}/clear`, {});
    await this.request("POST", `/element/${id}/value`, { text });
  }

  // Waits until the current screen has drawn: its own heading (on the views
  // that have none, its logo) laid out, nothing left "Carregando…", the page's
  // fonts and pictures loaded, and two frames painted since, so a screenshot
  // shows what the page holds. `heading`, when given, is the heading's text.
  async waitForScreen(heading = null) {
    await waitFor(() => this.execute(SCREEN_DRAWN, [heading]), {
      what: heading ? `the screen "${heading}" to draw` : "the screen to draw",
    });
    await this.executeAsync(
      `const done = arguments[arguments.length - 1];
       document.fonts.ready.then(() => requestAnimationFrame(() => requestAnimationFrame(() => done(true))));`,
    );
  }

  async saveScreenshot(name, heading = null) {
    await this.waitForScreen(heading);
    const dir = path.join(root, "artifacts", "screenshots");
    fs.mkdirSync(dir, { recursive: true });
    const data = await this.screenshot();
    fs.writeFileSync(path.join(dir, `${name}.png`), Buffer.from(data, "base64"));
  }

  // Ending the session closes the program's window as a user would; answers
  // once the program has ended. What the program left running runs on.
  async closeWindow() {
    await fetch(`${this.base}/session/${this.id}`, { method: "DELETE", signal: AbortSignal.timeout(60000) });
    await waitFor(() => this.programPids().length === 0, { what: "the program's end" });
  }

  // Closes the window, then ends whatever of the driver, the program and
  // what they started is still there (a session that died, a program that
  // hangs or left something behind).
  async close() {
    try {
      await this.closeWindow();
    } catch {}
    await this.driver.end();
  }
}

// Makes tests/window/fake-browser.sh the default handler for web addresses in
// the throwaway XDG folders, so the URL opener reaches it.
export function installFakeBrowser() {
  const apps = path.join(process.env.XDG_DATA_HOME, "applications");
  fs.mkdirSync(apps, { recursive: true });
  fs.writeFileSync(
    path.join(apps, "orvale-fake-browser.desktop"),
    `[Desktop Entry]\nType=Application\nName=Fake browser\nExec=${path.join(here, "fake-browser.sh")} %u\n` +
      "MimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n",
  );
  fs.mkdirSync(process.env.XDG_CONFIG_HOME, { recursive: true });
  fs.writeFileSync(
    path.join(process.env.XDG_CONFIG_HOME, "mimeapps.list"),
    "[Default Applications]\nx-scheme-handler/http=orvale-fake-browser.desktop\n" +
      "x-scheme-handler/https=orvale-fake-browser.desktop\n",
  );
  const log = path.join(process.env.XDG_CACHE_HOME, "fake-browser.log");
  process.env.ORVALE_FAKE_BROWSER_LOG = log;
  return log;
}

// GTK's folder chooser opens on "Recent" by default, where a typed folder
// cannot be chosen; the test desktop starts it in the working folder instead.
export function configureFileChooser() {
  const dir = path.join(process.env.XDG_CONFIG_HOME, "glib-2.0", "settings");
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, "keyfile"), "[org/gtk/settings/file-chooser]\nstartup-mode='cwd'\n");
  process.env.GSETTINGS_BACKEND = "keyfile";
}

// Starts a stand-in program of the build and waits for it to say it listens.
async function startListening(program, args, what) {
  const proc = startOwned(path.join(root, "build", program), args);
  try {
    await waitFor(() => proc.readLog().includes("listening"), { what });
  } catch (error) {
    await proc.end();
    throw error;
  }
  return { stop: () => proc.end() };
}

// Starts the local stand-in for the web service on its dev port.
export async function startStandin(flags = [], port = 18443) {
  const args = ["--port", String(port), ...flags];
  const standin = await startListening("orvale-standin", args, "the stand-in service");
  return { url: `http://127.0.0.1:${port}`, ...standin };
}

// The test build: the same program beside the yt-dlp stand-in.
export const testAppBinary = path.join(root, "build", "test-app", "orvale");

// Starts WebKitWebDriver and a session whose browser is our own program.
// `launcher` runs the driver, and so the program, through another command
// (such as one entering a mount namespace). With `loaded` false it does not
// wait for a page: one that never loads is the test's own business.
export async function startApp({ env = {}, args = [], program = binary, launcher = [], loaded = true } = {}) {
  const port = await freePort();
  const command = [...launcher, "WebKitWebDriver", `--port=${port}`, "--host=127.0.0.1"];
  // The program and its web processes are the driver's children: they share
  // its group and its log, and end with it.
  const driver = startOwned(command[0], command.slice(1), { name: "driver", env: { ...process.env, ...env } });
  const base = `http://127.0.0.1:${port}`;
  try {
    await waitFor(async () => (await fetch(`${base}/status`)).ok, { what: "WebKitWebDriver" });
  } catch (error) {
    await driver.end();
    throw error;
  }
  const res = await fetch(`${base}/session`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({
      capabilities: {
        alwaysMatch: {
          "webkitgtk:browserOptions": { binary: program, args: ["--automation", ...args] },
        },
      },
    }),
  });
  const json = await res.json();
  if (!res.ok) {
    await driver.end();
    throw new Error(`cannot start a session: ${JSON.stringify(json.value)}\n${driver.readLog().slice(-4000)}`);
  }
  const session = new Session(base, json.value.sessionId, driver, program);
  if (!loaded) return session;
  await waitFor(async () => (await session.execute("return document.readyState")) === "complete", {
    what: "the page to load",
  });
  return session;
}

// Starts the slskd release host stand-in on the port the test build asks
// (ORVALE_SLSKD_RELEASES_URL), serving the slskd stand-in as the release.
export function startReleaseHost(port = 18480) {
  return startListening(
    "orvale-release-host",
    ["--port", String(port), "--program", path.join(root, "build", "orvale-slskd-standin")],
    "the release host",
  );
}
