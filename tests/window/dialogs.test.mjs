// The native dialogs in the real window: each holds the window (modal, above
// it), one at a time, and the Serato folder's opens beside the music folder.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import {
  answerFolderDialog,
  configDir,
  focusDialog,
  openRoute,
  pressInDialog,
  readConfig,
  startReadyApp,
  stopReadyApp,
  visibleWindows,
} from "./flows.mjs";

const home = process.env.HOME;
const dupes = path.join(home, "Duplicadas");
const drive = path.join(home, "DJDRIVE");
const music = path.join(drive, "Música");
let standin;
let app;

before(async () => {
  fs.rmSync(configDir(), { recursive: true, force: true });
  fs.mkdirSync(dupes, { recursive: true });
  fs.mkdirSync(music, { recursive: true });
  ({ app, standin } = await startReadyApp());
});
after(async () => {
  await stopReadyApp({ app, standin });
});

const property = (win, name) => execFileSync("xprop", ["-id", String(win), name], { encoding: "utf8" });

// The page's answers from now on, as the page itself receives them.
const recordAnswers = () =>
  app.execute(
    `const proto = Object.getPrototypeOf(window.webkit.messageHandlers.orvale);
     const post = proto.postMessage;
     window.__answers = [];
     proto.postMessage = function (m) {
       return post.call(this, m).then((t) => (window.__answers.push([m.cmd, t]), t));
     };`,
  );

test("a folder dialog holds the window, and asking again while it is open opens no second", async () => {
  const title = "Selecionar pasta para buscar duplicadas";
  await openRoute(app, "Duplicados");
  await recordAnswers();
  await app.clickButton("Escolher…");
  const dialog = focusDialog(title);

  // The button again, as Enter on it does, through the page.
  await app.execute(
    `const b = [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Escolher…");
     b.focus();
     b.click();`,
  );
  // The second ask is answered at once, as a cancel, while the first waits.
  const answers = await app.waitFor(
    async () => {
      const seen = await app.execute("return window.__answers.filter(([cmd]) => cmd === 'pick_duplicates_folder')");
      return seen.length ? seen : null;
    },
    { what: "the second ask's answer" },
  );
  assert.deepEqual(answers, [["pick_duplicates_folder", JSON.stringify({ ok: true, value: null })]]);
  assert.deepEqual(visibleWindows(title), [Number(dialog)], "one dialog");

  const [main] = visibleWindows("^Orvale$");
  assert.match(property(dialog, "WM_TRANSIENT_FOR"), new RegExp(`window id # 0x0*${main.toString(16)}\\b`));
  assert.match(property(dialog, "_NET_WM_STATE"), /_NET_WM_STATE_MODAL/);

  answerFolderDialog(title, dupes);
  await app.waitForText(dupes);
  assert.deepEqual(visibleWindows(title), []);
  await app.saveScreenshot("duplicates-folder-chosen-once");
});

test("the Serato folder's dialog opens beside the music folder while none is set", async () => {
  const config = (await app.invoke("get_config")).value;
  const saved = await app.invoke("save_config", {
    config: { ...config, music_library_path: music, serato_library_path: null },
  });
  assert.deepEqual(saved, { ok: true, value: null });
  await openRoute(app, "Configurações");
  const xpath = `//div[contains(@class,'field')][.//label[normalize-space(.)="Pasta do Serato (_Serato_)"]]//button`;
  const [id] = await app.waitFor(async () => {
    const ids = await app.find("xpath", xpath);
    return ids.length ? ids : null;
  }, { what: "the Serato folder's button" });
  await app.request("POST", `/element/${id}/click`, {});
  // "Selecionar" with nothing picked in the list chooses the folder shown.
  pressInDialog("Selecionar pasta _Serato_", "alt+s");
  await app.waitFor(() => readConfig().serato_library_path === drive, { what: "the saved Serato folder" });
  await app.waitForText(drive);
});

test("the duplicates folder's dialog opens at the music folder", async () => {
  const config = (await app.invoke("get_config")).value;
  const saved = await app.invoke("save_config", { config: { ...config, music_library_path: music } });
  assert.deepEqual(saved, { ok: true, value: null });
  await openRoute(app, "Duplicados");
  await app.clickButton("Escolher…");
  // "Selecionar" with nothing picked in the list chooses the folder shown.
  pressInDialog("Selecionar pasta para buscar duplicadas", "alt+s");
  await app.waitForText(music);
  assert.equal(await app.execute("return document.querySelector('.path-value').textContent"), music);
});
