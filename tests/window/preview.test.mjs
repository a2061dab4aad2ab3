// The duplicates screen's preview in the real window: a WAV of some
// megabytes streamed from its resource address, shown as loading until it
// plays, its length shown, and sought from the keyboard.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { root } from "./webdriver.mjs";
import { chooseDuplicatesFolder, configDir, startReadyApp, stopReadyApp } from "./flows.mjs";

const dupes = path.join(process.env.HOME, "Sets duplicados");
const fixture = path.join(root, "build", "window_audio_fixture");
let standin;
let app;

before(async () => {
  fs.rmSync(configDir(), { recursive: true, force: true });
  // Two minutes of mono PCM, about 10 MB each.
  for (const [folder, title] of [["um", "Set ao vivo"], ["dois", "Set ao vivo"]]) {
    const file = path.join(dupes, folder, "set ao vivo #1.wav");
    fs.mkdirSync(path.dirname(file), { recursive: true });
    execFileSync(fixture, [file, "120", "DJ Teste", title]);
  }
  ({ app, standin } = await startReadyApp());
});
after(async () => {
  await stopReadyApp({ app, standin });
});

// The preview's state as the user sees it, with the element's own.
const shown = () =>
  app.execute(`
    const row = document.querySelector(".preview-bar")?.closest(".preview-controls");
    const a = document.querySelector("audio");
    return {
      button: document.querySelector("button[aria-label='Pausar prévia']")?.textContent ?? null,
      status: row?.querySelector("[role=status]")?.textContent ?? null,
      time: row?.querySelector(".preview-time")?.textContent ?? null,
      valuetext: row?.querySelector("[role=slider]")?.getAttribute("aria-valuetext") ?? null,
      src: a?.getAttribute("src") ?? null,
      at: a?.currentTime ?? 0,
      paused: a?.paused ?? true,
      ended: a?.ended ?? false,
    };`);

test("a WAV preview shows it is loading, then plays with its length shown and seeks by keyboard", async () => {
  await chooseDuplicatesFolder(app, dupes);
  await app.clickButton("Buscar duplicadas");
  await app.waitFor(() => app.execute("return document.querySelectorAll('.duplicate-track-row').length === 2"), {
    what: "the duplicate group",
  });
  // Every state the row goes through, however briefly it is drawn.
  await app.execute(`
    window.__seen = [];
    const note = () => {
      const row = document.querySelector(".preview-bar")?.closest(".preview-controls");
      if (!row) return;
      const entry = row.querySelector("[role=status]").textContent + "|" + row.querySelector(".preview-time").textContent;
      if (window.__seen[window.__seen.length - 1] !== entry) window.__seen.push(entry);
    };
    new MutationObserver(note).observe(document.body, { subtree: true, childList: true, characterData: true });`);

  await app.clickCss("button[aria-label='Tocar prévia']");
  const playing = await app.waitFor(async () => {
    const s = await shown();
    return s.at > 0.3 && s.status === "" ? s : null;
  }, { what: "the preview to play" });
  assert.match(playing.src, /^orvale-resource:\/\/localhost\//);
  assert.equal(playing.button, "⏸");
  assert.match(playing.time, /^0:0\d \/ 2:00$/);
  const seen = await app.execute("return window.__seen");
  assert.equal(seen[0], "Carregando…|0:00 / 0:00", seen.join(" → "));
  // The length came before the first sound, and the loading sign went with it.
  const lengthShown = seen.findIndex((e) => e.endsWith("/ 2:00"));
  assert.ok(lengthShown > 0, seen.join(" → "));
  assert.ok(seen.slice(lengthShown).some((e) => e.startsWith("|")), seen.join(" → "));
  await app.saveScreenshot("duplicates-preview-wav", "Músicas duplicadas");

  // Paused, so that only the keys move it.
  await app.clickCss("button[aria-label='Pausar prévia']");
  await app.waitFor(async () => (await shown()).paused, { what: "the pause" });
  const [slider] = await app.find("css selector", "[role=slider]");
  const press = (key) => app.request("POST", `/element/${slider}/value`, { text: key });
  const before = (await shown()).at;
  await press("\uE014\uE014"); // → → : ten seconds on
  // The slider reads out where the element went.
  const on = await app.waitFor(async () => {
    const s = await shown();
    return /^0:1\d de 2:00$/.test(s.valuetext) ? s : null;
  }, { what: "the seek ten seconds on" });
  assert.ok(Math.abs(on.at - (before + 10)) < 0.5, `${before} → ${on.at}`);
  assert.equal(await app.execute("return document.activeElement.getAttribute('role')"), "slider");
  await press("\uE010"); // End: the last seconds, not the end itself
  const last = await app.waitFor(async () => {
    const s = await shown();
    return /^1:5\d de 2:00$/.test(s.valuetext) ? s : null;
  }, { what: "the seek to the last seconds" });
  assert.ok(!last.ended && last.at >= 114 && last.at < 120, JSON.stringify(last));
  await press("\uE011"); // Home
  await app.waitFor(async () => {
    const s = await shown();
    return !s.ended && s.at < 0.5 && s.valuetext === "0:00 de 2:00";
  }, { what: "the seek to the start" });
});
