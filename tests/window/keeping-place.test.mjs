// The window keeps the user's place: the keyboard stays on a busy button and
// follows a sidebar choice into the screen, a message shows beside the action
// that met it, an apply leaves the crate tree scrolled and opened as it was
// and a drag selects no text, and the downloads screen fits 800 px.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { startReleaseHost } from "./webdriver.mjs";
import { chooseDuplicatesFolder, configDir, openRoute, startReadyApp } from "./flows.mjs";
import { holdPort, writeMp3 } from "./fixtures.mjs";
import { renameRowOf, rowsOf, waitForRowOf } from "./crate-tree.mjs";

// A library of its own: the window tests share one throwaway HOME.
const place = path.join(process.env.HOME, "keeping-place");
const music = path.join(place, "Música");
const serato = path.join(place, "_Serato_");
const dupes = path.join(place, "Repetidas");
const downloads = path.join(place, "Baixados");
const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";
const CRATES = 24;
let standin;
let releaseHost;
let portHolder;
let app;

const crateName = (i) => `Pasta ${String(i).padStart(2, "0")}`;

// The focused element: its tag, its text and whether it lies in the screen.
const FOCUSED = `
  const el = document.activeElement;
  return { tag: el.tagName, text: (el.innerText || "").trim(), inScreen: !!el.closest("main.screen") };
`;
const focused = () => app.execute(FOCUSED);

async function keys(...values) {
  const actions = values.flatMap((value) => [{ type: "keyDown", value }, { type: "keyUp", value }]);
  await app.request("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions }] });
  await app.request("DELETE", "/actions");
}

// The keyboard's way to a button: focus it, then Enter.
async function pressButton(text) {
  const found = await app.waitFor(
    () =>
      app.execute(
        `const b = [...document.querySelectorAll("button")].find((b) => b.innerText.trim() === arguments[0] && !b.disabled);
         if (!b) return false;
         b.focus();
         return document.activeElement === b;`,
        [text],
      ),
    { what: `the button "${text}"` },
  );
  assert.ok(found);
  await keys("\uE007");
}

before(async () => {
  fs.rmSync(configDir(), { recursive: true, force: true });
  fs.rmSync(place, { recursive: true, force: true });
  for (let i = 0; i < CRATES; i++) writeMp3(path.join(music, crateName(i), `faixa ${i}.mp3`));
  fs.mkdirSync(path.join(serato, "Subcrates"), { recursive: true });
  for (let i = 0; i < 3; i++) {
    writeMp3(path.join(dupes, "um", `faixa ${i}.mp3`), { artist: "Artista", title: `Canção ${i}` });
    writeMp3(path.join(dupes, "dois", `faixa ${i} (cópia).mp3`), { artist: "Artista", title: `Canção ${i}` });
  }
  fs.mkdirSync(downloads, { recursive: true });
  releaseHost = await startReleaseHost();
  portHolder = await holdPort();
  ({ app, standin } = await startReadyApp());
  const saved = await app.invoke("get_config");
  const config = {
    ...saved.value,
    music_library_path: music,
    serato_library_path: serato,
    download_destination_path: downloads,
    slskd_port: portHolder.address().port,
  };
  assert.deepEqual(await app.invoke("save_config", { config }), { ok: true, value: null });
});
after(async () => {
  if (app) await app.close();
  if (portHolder) await new Promise((r) => portHolder.close(r));
  if (releaseHost) await releaseHost.stop();
  if (standin) await standin.stop();
});

test("a sidebar choice takes the keyboard into the screen", async () => {
  await openRoute(app, "Sincronização");
  await app.waitForScreen("Sincronizar músicas");
  assert.deepEqual(await focused(), { tag: "H2", text: "Sincronizar músicas", inScreen: true });
  await keys("\uE004");
  const first = await focused();
  assert.ok(first.inScreen && first.tag === "INPUT", JSON.stringify(first));
});

test("busy buttons keep the focus through their work", async () => {
  await openRoute(app, "Sincronização");
  await pressButton("Sincronizar com o Serato");
  await app.waitFor(() => app.execute("return !!document.querySelector('.banner-success')"), { what: "the sync summary" });
  assert.deepEqual(await focused(), { tag: "BUTTON", text: "Sincronizar com o Serato", inScreen: true });
  await app.saveScreenshot("keeping-place-sync-focus", "Sincronizar músicas");

  await chooseDuplicatesFolder(app, dupes);
  await pressButton("Buscar duplicadas");
  await app.waitForText("Artista — Canção 2");
  assert.deepEqual(await focused(), { tag: "BUTTON", text: "Buscar duplicadas", inScreen: true });

  const [box] = await app.find("xpath", "//input[@type='checkbox' and @aria-labelledby = //*[contains(text(), 'faixa 0 (cópia).mp3')]/@id]");
  await app.request("POST", `/element/${box}/click`, {});
  await pressButton("Excluir selecionadas (1) para a lixeira");
  await app.waitFor(() => !fs.existsSync(path.join(dupes, "dois", "faixa 0 (cópia).mp3")), { what: "the copy in the Trash" });
  await app.waitForText("Excluir selecionadas (0) para a lixeira");
  assert.deepEqual(await focused(), { tag: "BUTTON", text: "Excluir selecionadas (0) para a lixeira", inScreen: true });
});

test("a failed connection test shows its message under the buttons, in sight", async () => {
  await openRoute(app, "Integrações");
  await app.waitForScreen("Integrações");
  await app.execute("document.querySelector('.app-content').scrollTop = 0");
  await app.clickButton("Testar conexão");
  await app.waitForText("O slskd ainda não foi conectado.");
  const shown = await app.execute(
    `const banner = [...document.querySelectorAll(".banner-error")].find((b) => b.textContent === "O slskd ainda não foi conectado.");
     const buttons = [...document.querySelectorAll("button")].find((b) => b.innerText.trim() === "Testar conexão").parentElement;
     const youtube = [...document.querySelectorAll(".form-section h3")].find((h) => h.textContent === "YouTube");
     const area = document.querySelector(".app-content").getBoundingClientRect();
     const box = banner.getBoundingClientRect();
     return { afterButtons: banner.previousElementSibling === buttons,
              aboveYoutube: box.bottom <= youtube.getBoundingClientRect().top,
              inSight: box.top >= area.top - 1 && box.bottom <= area.bottom + 1 };`,
  );
  assert.deepEqual(shown, { afterButtons: true, aboveYoutube: true, inSight: true });
  await app.saveScreenshot("keeping-place-integrations-test-failed", "Integrações");
});

// Where a text element's middle is on the X screen; the page fills the window.
async function screenPoint(css, text) {
  const [win] = execFileSync("xdotool", ["search", "--onlyvisible", "--name", "^Orvale$"], { encoding: "utf8" }).trim().split("\n");
  const geometry = Object.fromEntries(
    execFileSync("xdotool", ["getwindowgeometry", "--shell", win], { encoding: "utf8" })
      .trim().split("\n").map((line) => line.split("=")),
  );
  const box = await app.execute(
    `const el = [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.trim() === arguments[1]);
     const r = el.getBoundingClientRect();
     return { x: r.left + Math.min(r.width / 2, 30), y: r.top + r.height / 2 };`,
    [css, text],
  );
  return { x: Math.round(Number(geometry.X) + box.x), y: Math.round(Number(geometry.Y) + box.y) };
}

async function mouseDrag(css, fromText, toText) {
  const from = await screenPoint(css, fromText);
  const to = await screenPoint(css, toText);
  await app.execute(`window.dragSeen = { started: false, ended: false };
    document.addEventListener("dragstart", () => (window.dragSeen.started = true), true);
    document.addEventListener("dragend", () => (window.dragSeen.ended = true), true);`);
  const step = (x, y) => ["mousemove", String(x), String(y), "sleep", "0.05"];
  execFileSync("xdotool", [
    ...step(from.x, from.y), "mousedown", "1",
    ...step(from.x + 8, from.y + 4), ...step(from.x + 20, from.y + 12),
    ...step((from.x + to.x) / 2 | 0, (from.y + to.y) / 2 | 0), ...step(to.x, to.y), "sleep", "0.2", "mouseup", "1",
    // GTK ends a drag on the motion after the release.
    ...step(to.x + 2, to.y + 2),
  ]);
  // A drag the rows started has ended before anything else is done with the pointer.
  await app.waitFor(() => app.execute("return !window.dragSeen.started || window.dragSeen.ended"), { what: "the drag to end" });
}

// The list react-arborist scrolls, inside the tree.
const TREE_LIST = `[...document.querySelectorAll('[role=tree], [role=tree] *')].find((e) => /auto|scroll/.test(getComputedStyle(e).overflowY))`;

test("an apply keeps the tree scrolled and its closed crates closed, and a drag selects no text", async () => {
  await openRoute(app, "Crates");
  await waitForRowOf(app, crateName(0));
  // The first crate closed by its chevron, as the user would.
  const [chevron] = await app.find("xpath", `//div[contains(@class,'crate-tree-row')][.//span[normalize-space(.)=${JSON.stringify(crateName(0))}]]/span[contains(@class,'chevron')]`);
  await app.request("POST", `/element/${chevron}/click`, {});
  await app.waitFor(async () => !(await rowsOf(app)).includes("2 faixa 0.mp3"), { what: "the first crate to close" });

  // The pointer reaches only what is in view of the small window.
  await app.execute("document.querySelector('[role=tree]').scrollIntoView({ block: 'start' })");
  await renameRowOf(app, crateName(5), `${crateName(5)} renomeada`);
  // The page scrolled to the buttons and the tree scrolled to its middle rows.
  await app.execute(`document.querySelector('.actions').scrollIntoView({ block: 'start' });
                     const list = ${TREE_LIST}; list.scrollTop = 400; list.dispatchEvent(new Event('scroll'));`);
  const placeNow = () => app.execute(`return { page: document.querySelector('.app-content').scrollTop, tree: (${TREE_LIST}).scrollTop }`);
  const before = await placeNow();
  assert.ok(before.page > 0 && before.tree === 400, JSON.stringify(before));

  const label = await app.execute("return [...document.querySelectorAll('.actions button')].at(-1).innerText.trim()");
  assert.match(label, /^Aplicar \(\d\)$/);
  await app.clickButton(label);
  await app.waitForText("Aplicado: ");
  await app.waitFor(
    () => app.execute("return [...document.querySelectorAll('.actions button')].map((b) => b.innerText.trim()).join() === 'Atualizar,Aplicar'"),
    { what: "the reloaded tree" },
  );
  const afterApply = await placeNow();
  assert.ok(Math.abs(afterApply.tree - before.tree) <= 1 && Math.abs(afterApply.page - before.page) <= 1, JSON.stringify({ before, afterApply }));
  await app.execute(`const list = ${TREE_LIST}; list.scrollTop = 0; list.dispatchEvent(new Event('scroll'));`);
  await waitForRowOf(app, `${crateName(5)} renomeada`);
  const rows = await rowsOf(app);
  assert.equal(rows[0], `1 ${crateName(0)}`);
  assert.equal(rows[1], `1 ${crateName(1)}`, "the closed crate stays closed");
  assert.equal(rows[2], "2 faixa 1.mp3", "the others stay open");
  assert.ok(fs.existsSync(path.join(music, `${crateName(5)} renomeada`)));
  await app.saveScreenshot("keeping-place-crates-after-apply", "Crates");

  // Last, as it may leave a reference pending: a real drag selects no text.
  // Through the X server, from a track onto another crate.
  await mouseDrag(".crate-tree-name", "faixa 1.mp3", crateName(3));
  assert.equal(await app.execute("return String(window.getSelection())"), "");
});

// The width a text takes in an element's own font.
const TEXT_FITS = `
  const el = arguments[0];
  const style = getComputedStyle(el);
  const ctx = document.createElement("canvas").getContext("2d");
  ctx.font = [style.fontStyle, style.fontWeight, style.fontSize, style.fontFamily].join(" ");
  const room = el.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
  return { text: el.placeholder, width: Math.ceil(ctx.measureText(el.placeholder).width), room };
`;

test("the downloads screen fits the 800 px window", async () => {
  await openRoute(app, "Downloads");
  await app.waitForScreen("Baixar músicas");
  await app.waitForText(downloads);
  for (const id of await app.find("css selector", "input[type=text][placeholder]")) {
    const fit = await app.execute(TEXT_FITS, [{ [ELEMENT]: id }]);
    assert.ok(fit.width <= fit.room, `the placeholder is cut: ${JSON.stringify(fit)}`);
  }
  await app.saveScreenshot("keeping-place-downloads-links", "Baixar músicas");

  await app.typeIntoField("Link do Spotify", "https://open.spotify.com/playlist/0StandInPlaylist000004");
  await app.clickButton("Carregar");
  await app.waitForText("4 faixas encontradas — marque as que quer baixar");
  await app.clickButton("Baixar selecionadas (4)");
  // Neither Soulseek nor YouTube is reachable here: every track ends not found.
  await app.waitFor(() => app.execute("return document.querySelectorAll('table.results-table tbody tr').length === 4"), {
    what: "the batch results",
    timeoutMs: 180000,
  });
  const table = await app.execute(
    `const table = document.querySelector("table.results-table");
     const cells = [...table.tHead.rows[0].cells].map((c) => Math.round(c.getBoundingClientRect().width));
     const lineHeight = parseFloat(getComputedStyle(table.tBodies[0].rows[0].cells[0]).lineHeight);
     const titleLines = [...table.tBodies[0].rows].map((r) => {
       const range = document.createRange();
       range.selectNodeContents(r.cells[0]);
       return Math.round(range.getBoundingClientRect().height / lineHeight);
     });
     // A word wider than its cell would be broken in the middle.
     const ctx = document.createElement("canvas").getContext("2d");
     const cut = [...table.querySelectorAll("th, td")].filter((cell) => {
       const style = getComputedStyle(cell);
       ctx.font = [style.fontStyle, style.fontWeight, style.fontSize, style.fontFamily].join(" ");
       const room = cell.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
       return cell.innerText.split(/\\s+/).some((word) => ctx.measureText(word).width > room);
     }).map((cell) => cell.innerText);
     const section = table.parentElement.getBoundingClientRect();
     return { cells, titleLines, cut, fits: table.getBoundingClientRect().right <= section.right + 1 };`,
  );
  const [title, , , , status] = table.cells;
  assert.ok(title >= status, JSON.stringify(table));
  assert.deepEqual(table.titleLines, [1, 1, 1, 1], JSON.stringify(table));
  assert.deepEqual(table.cut, [], JSON.stringify(table));
  assert.equal(table.fits, true);
  await app.execute("document.querySelector('table.results-table').scrollIntoView({ block: 'end' })");
  await app.saveScreenshot("keeping-place-downloads-results", "Baixar músicas");
});
