// The duplicates screen's preview from the keyboard in the real window: End
// goes to the last seconds and playing on, Space plays and pauses and Page
// Up/Down step a tenth of the track with the screen standing still, a track that played to its end
// seeks again with the slider reading where it is, a preview whose twin is
// trashed keeps its controls at the foot of the view until it ends, and a
// file the web view cannot play says so beside its row.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { writeMp3 } from "./fixtures.mjs";
import { chooseDuplicatesFolder, configDir, startReadyApp, stopReadyApp } from "./flows.mjs";
import { focused, pressKeysSeen, tabTo } from "./keyboard.mjs";

const dupes = path.join(process.env.HOME, "preview-keys");
const long = (copy) => path.join(dupes, copy, "longa.mp3");
const broken = path.join(dupes, "um", "quebrada.mp3");
let standin;
let app;

// A tagged MP3 whose audio after the tag is noise: it groups, and it cannot play.
function writeUnplayable(file) {
  writeMp3(file, { seconds: 3, artist: "DJ Teste", title: "Quebrada" });
  const data = fs.readFileSync(file);
  assert.equal(data.toString("latin1", 0, 3), "ID3");
  const size = ((data[6] & 0x7f) << 21) | ((data[7] & 0x7f) << 14) | ((data[8] & 0x7f) << 7) | (data[9] & 0x7f);
  for (let at = 10 + size; at < data.length; at++) data[at] = (at * 7919) & 0xff;
  fs.writeFileSync(file, data);
}

before(async () => {
  fs.rmSync(configDir(), { recursive: true, force: true });
  for (const copy of ["um", "dois"]) writeMp3(long(copy), { seconds: 300, artist: "DJ Teste", title: "Longa" });
  writeUnplayable(broken);
  writeUnplayable(path.join(dupes, "dois", "quebrada.mp3"));
  ({ app, standin } = await startReadyApp());
  await chooseDuplicatesFolder(app, dupes);
  await app.clickButton("Buscar duplicadas");
  await app.waitFor(() => app.execute("return document.querySelectorAll('.duplicate-track-row').length === 4"), {
    what: "the two duplicate groups",
  });
});
after(async () => {
  await stopReadyApp({ app, standin });
});

// The element and what the slider says of it.
const state = () =>
  app.execute(`
    const a = document.querySelector("audio");
    const slider = document.querySelector("[role=slider]");
    return { at: a.currentTime, seeking: a.seeking, ended: a.ended, paused: a.paused,
             shown: slider ? slider.getAttribute("aria-valuetext") : null,
             length: a.duration, ready: a.readyState, network: a.networkState };`);

// Waits for the element and the slider to be as `accepts` wants them; a
// failure names what they were last.
async function waitForState(accepts, what) {
  let last = null;
  try {
    return await app.waitFor(async () => {
      last = await state();
      return accepts(last) ? last : null;
    }, { what });
  } catch (error) {
    throw new Error(`${error.message}; last ${JSON.stringify(last)}`);
  }
}

const shownSeconds = (text) => {
  const [m, s] = text.split(" de ")[0].split(":").map(Number);
  return m * 60 + s;
};

// The keyboard onto the play button of `file`'s row, then Enter.
async function playFromKeyboard(file) {
  await app.execute(
    `const row = [...document.querySelectorAll(".duplicate-track-row")].find((r) => r.textContent.includes(arguments[0]));
     row.querySelector("input[type=checkbox]").focus();`,
    [file],
  );
  await tabTo(app, (now) => now.text === "Tocar prévia" || now.text === "Pausar prévia");
  await pressKeysSeen(app, "Return");
}

test("End goes to the last seconds, and a track played to its end seeks again, shown where it is", async () => {
  await playFromKeyboard(long("um"));
  await app.waitFor(async () => (await state()).at > 0.3, { what: "the preview to play" });
  await tabTo(app, "Posição da prévia");
  await pressKeysSeen(app, "End");
  const near = await app.waitFor(async () => {
    const s = await state();
    return !s.seeking && s.at >= 294 && /^4:5\d de 5:00$/.test(s.shown) ? s : null;
  }, { what: "the seek to the last seconds" });
  assert.equal(near.ended, false);
  assert.equal(near.paused, false, "End leaves the preview playing");
  assert.ok(Math.abs(shownSeconds(near.shown) - near.at) < 1.5, JSON.stringify(near));
  await app.saveScreenshot("preview-keys-end", "Músicas duplicadas");

  // It plays out; the slider and the element both stand at the start.
  const done = await waitForState(
    (s) => s.paused && !s.seeking && s.at < 0.5 && s.shown === "0:00 de 5:00",
    "the end of the preview",
  );
  assert.equal(done.ended, false, JSON.stringify(done));
  assert.equal((await focused(app)).text, "Posição da prévia");
  await pressKeysSeen(app, "Right");
  const on = await waitForState((s) => !s.seeking && s.at > 4.5, "a seek after the end");
  assert.equal(on.shown, "0:05 de 5:00");
  await pressKeysSeen(app, "Home");
  await waitForState((s) => !s.seeking && s.at < 0.5 && s.shown === "0:00 de 5:00", "Home after the end");
});

test("on the slider Space plays and pauses and Page Up/Down step a tenth, and the screen stands still", async () => {
  await playFromKeyboard(long("um"));
  await waitForState((s) => !s.paused && s.at > 0.3, "the preview to play");
  await tabTo(app, "Posição da prévia");
  const view = () =>
    app.execute(`
      const area = document.querySelector(".app-content");
      const r = document.activeElement.getBoundingClientRect();
      const box = area.getBoundingClientRect();
      return { top: area.scrollTop, room: area.scrollHeight - area.clientHeight,
               inSight: r.top >= box.top && r.bottom <= box.bottom };`);
  const start = await view();
  assert.ok(start.room - start.top > 200, `the screen has room to scroll down: ${JSON.stringify(start)}`);
  const standsStill = async (key) => {
    const now = await view();
    assert.deepEqual(now, { ...start, inSight: true }, `after ${key}`);
    assert.equal((await focused(app)).text, "Posição da prévia", `after ${key}`);
  };

  await pressKeysSeen(app, "space");
  await waitForState((s) => s.paused, "the pause from Space");
  await standsStill("Space");
  await pressKeysSeen(app, "space");
  await waitForState((s) => !s.paused, "the play from Space");
  await standsStill("Space again");

  await pressKeysSeen(app, "Home", "Page_Up");
  await waitForState((s) => !s.seeking && s.at >= 30 && s.at < 34, "a tenth of the way on");
  await standsStill("Page Up");
  await pressKeysSeen(app, "Page_Up", "Page_Down", "Page_Down");
  await waitForState((s) => !s.seeking && s.at < 4, "two tenths back");
  await standsStill("Page Down");
  await app.saveScreenshot("preview-keys-page-keys", "Músicas duplicadas");
});

test("a file that cannot be played says so beside its row", async () => {
  await playFromKeyboard(broken);
  const said = await app.waitFor(
    () =>
      app.execute(
        `const row = [...document.querySelectorAll(".duplicate-track-row")].find((r) => r.textContent.includes(arguments[0]));
         const status = row.querySelector("[role=status]");
         return status && status.textContent === "Não foi possível tocar este arquivo." && row.querySelector(".preview-play-button").textContent;`,
        [broken],
      ),
    { what: "the word beside the broken file" },
  );
  assert.equal(said, "▶");
  await app.saveScreenshot("preview-keys-unplayable", "Músicas duplicadas");
});

test("a preview whose twin is trashed keeps its controls at the foot of the view until it ends", async () => {
  await playFromKeyboard(long("um"));
  await app.waitFor(async () => {
    const s = await state();
    return !s.paused && s.at > 0.3;
  }, { what: "the preview to play" });
  const [box] = await app.find("xpath", `//input[@type='checkbox' and @aria-labelledby = //*[text()=${JSON.stringify(long("dois"))}]/@id]`);
  await app.request("POST", `/element/${box}/click`, {});
  await tabTo(app, "Excluir selecionadas (1) para a lixeira");
  await pressKeysSeen(app, "Return");
  await app.waitFor(() => !fs.existsSync(long("dois")), { what: "the twin in the Trash" });
  const bar = await app.waitFor(
    () =>
      app.execute(
        `const bar = document.querySelector(".sticky-actions .preview-player-bar");
         if (!bar) return null;
         const r = bar.getBoundingClientRect();
         const area = document.querySelector(".app-content").getBoundingClientRect();
         return { path: bar.querySelector(".duplicate-track-path").textContent,
                  button: bar.querySelector(".preview-play-button").getAttribute("aria-label"),
                  inSight: r.top >= area.top && r.bottom <= area.bottom + 1 };`,
      ),
    { what: "the player bar" },
  );
  assert.deepEqual(bar, { path: long("um"), button: "Pausar prévia", inSight: true });
  assert.equal(await app.execute("return document.querySelectorAll('.duplicate-track-row').length"), 2);
  await app.saveScreenshot("preview-keys-player-bar", "Músicas duplicadas");

  // Paused and played again from the bar, then sent to its last seconds to end.
  await tabTo(app, "Pausar prévia", { back: true });
  await pressKeysSeen(app, "Return");
  await app.waitFor(async () => (await state()).paused, { what: "the pause from the bar" });
  assert.equal((await focused(app)).text, "Tocar prévia");
  await pressKeysSeen(app, "Return");
  await app.waitFor(async () => !(await state()).paused, { what: "the play from the bar" });
  await pressKeysSeen(app, "Tab", "End");
  await app.waitFor(() => app.execute("return !document.querySelector('.preview-player-bar')"), { what: "the bar to go at the end" });
  const after = await focused(app);
  assert.equal(after.page, false, "the keyboard stays in the screen");
});
