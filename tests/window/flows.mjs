// Steps the window tests share: getting past the start-up gate as a new user.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { configureFileChooser, installFakeBrowser, startApp, startStandin } from "./webdriver.mjs";

export const configDir = () => path.join(process.env.XDG_CONFIG_HOME, "app.orvale.desktop");

export function readConfig() {
  return JSON.parse(fs.readFileSync(path.join(configDir(), "config.json"), "utf8"));
}

// Which gate view the window shows right now.
export async function gateView(app) {
  const text = await app.bodyText();
  if (text.includes("Entrar com Spotify")) return "login";
  if (text.includes("Li e aceito")) return "terms";
  if (text.includes("Começar")) return "onboarding";
  if (await app.execute("return !!document.querySelector('.app-shell')")) return "ready";
  return null;
}

// Signs in through the fake browser, accepts the terms and walks the
// onboarding, whichever of these the window still asks for.
export async function reachReady(app, { screenshots = false } = {}) {
  for (let step = 0; step < 6; step++) {
    const view = await app.waitFor(() => gateView(app), { what: "a gate view or the app" });
    if (view === "ready") return;
    if (view === "login") {
      if (screenshots) await app.saveScreenshot("login");
      await app.clickButton("Entrar com Spotify");
      await app.waitFor(async () => (await gateView(app)) !== "login", { what: "the sign-in" });
    } else if (view === "terms") {
      await app.clickButton("Li e aceito");
      await app.waitFor(async () => (await gateView(app)) !== "terms", { what: "the terms" });
    } else if (view === "onboarding") {
      await app.clickButton("Começar");
      await app.clickButton("Continuar"); // profile
      await app.waitForText("Sua biblioteca");
      await app.clickButton("Continuar"); // folders
      await app.clickButton("Pular por enquanto");
      await app.waitFor(async () => (await gateView(app)) === "ready", { what: "the main layout" });
    }
  }
  throw new Error("the start-up gate did not reach the main layout");
}

// A fresh web service stand-in and the window past its start-up gate, its
// folder dialogs answered by the tests.
export async function startReadyApp(options) {
  installFakeBrowser();
  configureFileChooser();
  const standin = await startStandin();
  try {
    const app = await startApp(options);
    await reachReady(app);
    return { app, standin };
  } catch (error) {
    await standin.stop();
    throw error;
  }
}

export async function stopReadyApp({ app, standin }) {
  if (app) await app.close();
  if (standin) await standin.stop();
}

export async function openRoute(app, label) {
  const xpath = `//button[contains(@class,'app-sidebar-link')][normalize-space(.)=${JSON.stringify(label)}]`;
  const [id] = await app.waitFor(async () => {
    const ids = await app.find("xpath", xpath);
    return ids.length ? ids : null;
  }, { what: `the sidebar link ${label}` });
  await app.request("POST", `/element/${id}/click`, {});
  await app.waitFor(
    async () => app.execute("const a = document.querySelector('.app-sidebar-link.active'); return a && a.innerText.trim()") .then((t) => t === label),
    { what: `the route ${label}` },
  );
}

// Points the settings at the music and Serato folders, as the settings screen
// saves them (its dialogs are tried in screens.test.mjs), then syncs once
// through the sync screen.
export async function syncLibrary(app, music, serato) {
  const config = (await app.invoke("get_config")).value;
  const saved = await app.invoke("save_config", { config: { ...config, music_library_path: music, serato_library_path: serato } });
  assert.equal(saved.ok, true, JSON.stringify(saved));
  await openRoute(app, "Sincronização");
  await app.clickButton("Sincronizar com o Serato");
  await app.waitFor(() => app.execute("return !!document.querySelector('.banner-success')"), { what: "the first sync" });
}

// xdotool types a character outside the keymap through a key it remaps for
// it, which GTK does not always see in time (the "ú" of "Música" got lost);
// such characters go through GTK's own Ctrl+Shift+U code entry instead.
function typeText(text) {
  for (const run of text.match(/[\x20-\x7e]+|[^\x20-\x7e]/gu)) {
    if (/^[\x20-\x7e]/.test(run)) {
      execFileSync("xdotool", ["type", "--delay", "20", run]);
    } else {
      execFileSync("xdotool", ["key", "ctrl+shift+u"]);
      execFileSync("xdotool", ["type", "--delay", "20", run.codePointAt(0).toString(16)]);
      execFileSync("xdotool", ["key", "space"]);
    }
  }
}

// The window ids xdotool's search printed, one a line.
const windowIds = (printed) => printed.trim().split("\n").map(Number);

// The X windows on screen named `title`, none when nothing matches.
export function visibleWindows(title) {
  try {
    return windowIds(execFileSync("xdotool", ["search", "--onlyvisible", "--name", title], { encoding: "utf8" }));
  } catch {
    return []; // xdotool fails when nothing matches
  }
}

// How long a dialog the program was asked for may take to come up, or to take
// the focus, before the test fails rather than waits on.
const DIALOG_SHOWN_SECONDS = "120";

// The X window of the dialog titled `title`, once it is on screen and has the
// focus. GTK names a window before it maps it, and X refuses the focus to a
// window not yet mapped, so only a viewable one will do.
// X numbers a program's windows upwards, so the newest is taken: a dialog of
// the same title still being taken down never stands in for the new one.
export function focusDialog(title) {
  const ids = windowIds(
    execFileSync("timeout", [DIALOG_SHOWN_SECONDS, "xdotool", "search", "--sync", "--onlyvisible", "--name", title], {
      encoding: "utf8",
    }),
  );
  const win = String(Math.max(...ids));
  execFileSync("timeout", [DIALOG_SHOWN_SECONDS, "xdotool", "windowfocus", "--sync", win], { stdio: "pipe" });
  return win;
}

// Presses `key` in the dialog titled `title`, as the keyboard does. A key
// sent to the window itself races the dialog: a press that closes it leaves
// its release for a window gone (X answers BadWindow), and the next dialog
// was then seen to close as soon as it was asked for.
export function pressInDialog(title, key) {
  focusDialog(title);
  execFileSync("xdotool", ["key", key], { stdio: "pipe" });
}

// Answers the real GTK folder chooser by typing the path into its location field.
export function answerFolderDialog(title, folder) {
  const win = focusDialog(title);
  execFileSync("xdotool", ["key", "--window", win, "ctrl+l"]);
  typeText(folder);
  // "_Selecionar" chooses the folder typed in the location field.
  execFileSync("sleep", ["0.5"]);
  execFileSync("xdotool", ["key", "alt+s"]);
}

// The duplicates screen with `folder` chosen through its dialog, ready to scan.
export async function chooseDuplicatesFolder(app, folder) {
  await openRoute(app, "Duplicados");
  await app.clickButton("Escolher…");
  answerFolderDialog("Selecionar pasta para buscar duplicadas", folder);
  await app.waitForText(folder);
}

// Chooses `folder` with the button of the field labelled `label`, whose
// dialog is titled `title`, and waits for the screen to show it.
export async function chooseFolder(app, label, title, folder) {
  const xpath = `//div[contains(@class,'field')][.//label[normalize-space(.)=${JSON.stringify(label)}]]//button`;
  const [id] = await app.waitFor(async () => {
    const ids = await app.find("xpath", xpath);
    return ids.length ? ids : null;
  }, { what: `the ${label} button` });
  await app.request("POST", `/element/${id}/click`, {});
  answerFolderDialog(title, folder);
  await app.waitForText(folder);
}

// Invokes `cmd` through the page's bridge with a callback subscribed to
// `event` for as long as the command runs; answers the reply and the payloads.
export function invokeWatching(app, cmd, args, event) {
  return app.executeAsync(
    `const [cmd, args, event, done] = arguments;
     const post = (m) => window.webkit.messageHandlers.orvale.postMessage(m).then((t) => JSON.parse(t));
     (async () => {
       const seen = [];
       const id = (await post({ cmd: "plugin:event|listen", args: { event } })).value;
       const previous = window.__orvale_bridge.deliver;
       window.__orvale_bridge.deliver = (name, ids, payload) => {
         if (name === event && ids.includes(id)) seen.push(payload);
         else previous.call(window.__orvale_bridge, name, ids, payload);
       };
       // Progress emitted before the answer is delivered before it.
       const reply = await post({ cmd, args });
       window.__orvale_bridge.deliver = previous;
       await post({ cmd: "plugin:event|unlisten", args: { event, id } });
       done({ reply, seen });
     })();`,
    [cmd, args, event],
  );
}

// Watches the page while `cmd` runs: from the first `event` the page is given
// to the command's answer, it counts the deliveries of `event`, the frames the
// page got to paint, and each new text the progress section showed in them;
// `log` lists the commands answered meanwhile. Install before the command starts.
export function watchPainting(app, cmd, event) {
  return app.execute(
    `const [cmd, event] = arguments;
     const w = (window.__painting = { deliveries: 0, frames: 0, shown: [], log: [], answered: false });
     const bridge = window.__orvale_bridge;
     const deliver = bridge.deliver;
     // On the prototype: a hook on the handler itself goes with its wrapper
     // when the collector drops that, and the page then posts through a new one.
     const proto = Object.getPrototypeOf(window.webkit.messageHandlers.orvale);
     const post = proto.postMessage;
     bridge.deliver = function (name, ids, payload) {
       if (name === event) w.deliveries++;
       return deliver.call(this, name, ids, payload);
     };
     proto.postMessage = function (m) {
       return post.call(this, m).then((r) => {
         if (w.answered) return r;
         w.log.push(m.cmd);
         if (m.cmd === cmd) {
           w.answered = true;
           bridge.deliver = deliver;
           proto.postMessage = post;
         }
         return r;
       });
     };
     const frame = () => {
       if (w.answered) return;
       if (w.deliveries > 0) {
         w.frames++;
         const section = document.querySelector(".progress-section");
         const text = section && section.textContent;
         if (text && w.shown[w.shown.length - 1] !== text) w.shown.push(text);
       }
       requestAnimationFrame(frame);
     };
     requestAnimationFrame(frame);`,
    [cmd, event],
  );
}

// What watchPainting saw, once the command has answered.
export function paintingSeen(app, what) {
  return app.waitFor(() => app.execute("return window.__painting.answered && window.__painting"), {
    what,
    timeoutMs: 180000,
  });
}

// The page painted all along: the progress it drew moved on at least once in
// every few deliveries. Counted in deliveries, not in time, so a slow machine
// only makes fewer of both.
export function assertPaintedThroughout(seen, what) {
  assert.ok(seen.deliveries > 0, `${what}: no progress reached the page`);
  assert.ok(
    seen.shown.length * 4 >= seen.deliveries,
    `${what}: ${seen.shown.length} progress states drawn in ${seen.frames} frames for ${seen.deliveries} deliveries`,
  );
}
