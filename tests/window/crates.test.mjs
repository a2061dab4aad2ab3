// The crate editor in the real window, on a library synced once: a rename by
// double-click, a crate dragged into another and a track dragged into a third
// crate, applied in one go; then a rename onto a folder that already exists.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { installFakeBrowser, startApp, startStandin } from "./webdriver.mjs";
import { writeMp3 } from "./fixtures.mjs";
import { configDir, openRoute, reachReady, syncLibrary } from "./flows.mjs";
import { crateFileTracks, dragRowOf, renameRowOf, rowsOf, waitForRowOf } from "./crate-tree.mjs";

// A library of its own: the window tests share one throwaway HOME.
const library = path.join(process.env.HOME, "crate-editor");
const music = path.join(library, "Música");
const serato = path.join(library, "_Serato_");
const subcrates = path.join(serato, "Subcrates");
let standin;
let app;

function mp3(...segments) {
  writeMp3(path.join(music, ...segments));
}

const crateTracks = (fileName) => crateFileTracks(path.join(subcrates, fileName));
const treeRows = () => rowsOf(app);
const waitForRow = (name) => waitForRowOf(app, name);
const renameRow = (name, newName) => renameRowOf(app, name, newName);
const dragRow = (sourceName, targetName) => dragRowOf(app, sourceName, targetName);

// A drag from the middle of the source row to the gap above the lower row,
// `x` pixels from the rows' left edge. Answers what the tree showed while
// the pointer was there: the outlined rows, the drop line and the gap, as
// boxes relative to the tree.
async function dragToGap(sourceName, lowerName, x) {
  const shown = await app.executeAsync(
    `const [sourceName, lowerName, x, done] = arguments;
     const row = (name) => [...document.querySelectorAll('.crate-tree-row')]
       .find((r) => r.querySelector('.crate-tree-name')?.textContent === name);
     const pause = (ms) => new Promise((r) => setTimeout(r, ms));
     const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
     const dataTransfer = new DataTransfer();
     const fire = (element, type, at) => {
       const box = element.getBoundingClientRect();
       const [clientX, clientY] = at ?? [box.left + 40, box.top + box.height / 2];
       element.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, clientX, clientY, dataTransfer }));
     };
     (async () => {
       const source = row(sourceName);
       const lower = row(lowerName);
       if (!source || !lower) return done({ error: 'no row ' + (source ? lowerName : sourceName) });
       const tree = document.querySelector('[role=tree]').getBoundingClientRect();
       const gap = lower.getBoundingClientRect();
       fire(source, 'dragstart');
       await pause(50);
       const at = [gap.left + x, gap.top + 2];
       fire(lower, 'dragenter', at);
       fire(lower, 'dragover', at);
       await frame();
       await frame();
       const line = document.querySelector('.crate-tree-drop-line');
       const box = line && line.getBoundingClientRect();
       const shown = {
         outlined: [...document.querySelectorAll('.crate-tree-row.drop-target .crate-tree-name')].map((n) => n.textContent),
         line: box && box.width > 0 ? { top: box.top - tree.top, left: box.left - tree.left } : null,
         gapTop: gap.top - tree.top,
       };
       fire(lower, 'drop', at);
       fire(source, 'dragend');
       done(shown);
     })().catch((e) => done({ error: String(e) }));`,
    [sourceName, lowerName, x],
  );
  assert.equal(shown.error, undefined, shown.error);
  return shown;
}

before(async () => {
  fs.rmSync(configDir(), { recursive: true, force: true });
  mp3("House", "x.mp3");
  mp3("Deep", "y.mp3");
  mp3("Techno", "t.mp3");
  mp3("Disco", "d.mp3");
  mp3("Acid", "a.mp3");
  fs.mkdirSync(subcrates, { recursive: true });
  installFakeBrowser();
  standin = await startStandin();
  app = await startApp();
  await reachReady(app);
  await syncLibrary(app, music, serato);
});
after(async () => {
  if (app) await app.close();
  if (standin) await standin.stop();
});

test("a rename, a crate moved and a track added, applied together", async () => {
  await openRoute(app, "Crates");
  await waitForRow("House");
  assert.deepEqual(await treeRows(), [
    "1 Acid", "2 a.mp3", "1 Deep", "2 y.mp3", "1 Disco", "2 d.mp3", "1 House", "2 x.mp3", "1 Techno", "2 t.mp3",
  ]);
  await app.waitForText("5 faixas em 5 pastas.");

  await renameRow("House", "Casa");
  await dragRow("Deep", "Techno");
  await app.waitFor(async () => (await treeRows()).includes("2 Deep"), { what: "Deep inside Techno" });
  await dragRow("t.mp3", "Disco");
  await waitForRow("t.mp3 (referência)");
  assert.deepEqual(await treeRows(), [
    "1 Acid", "2 a.mp3", "1 Disco", "2 t.mp3 (referência)", "2 d.mp3", "1 Casa", "2 x.mp3",
    "1 Techno", "2 Deep", "3 y.mp3", "2 t.mp3",
  ]);
  assert.ok(await app.execute("return !!document.querySelector('[aria-label=\"Referência\"]')"));
  await app.saveScreenshot("crates");

  await app.clickButton("Aplicar (3)");
  await app.waitForText("Aplicado: 2 criadas, 1 atualizadas, 2 removidas, 0 adotadas.");
  const idle = () => app.execute("return [...document.querySelectorAll('.actions button')].map((b) => b.innerText + (b.disabled || b.getAttribute('aria-disabled') === 'true' ? ' (off)' : ''))");
  await app.waitFor(async () => (await idle()).join() === "Atualizar,Aplicar (off)", { what: "the reloaded tree" });

  assert.ok(!fs.existsSync(path.join(music, "House")) && fs.existsSync(path.join(music, "Casa", "x.mp3")));
  assert.ok(!fs.existsSync(path.join(music, "Deep")) && fs.existsSync(path.join(music, "Techno", "Deep", "y.mp3")));
  assert.ok(fs.existsSync(path.join(music, "Techno", "t.mp3")), "the dragged track stays where it was");
  assert.deepEqual(crateTracks("Casa.crate"), [path.join(music, "Casa", "x.mp3")]);
  assert.deepEqual(crateTracks("Techno%%Deep.crate"), [path.join(music, "Techno", "Deep", "y.mp3")]);
  assert.deepEqual(crateTracks("Techno.crate"), [path.join(music, "Techno", "t.mp3")]);
  assert.deepEqual(crateTracks("Disco.crate"), [path.join(music, "Disco", "d.mp3"), path.join(music, "Techno", "t.mp3")]);
  assert.ok(!fs.existsSync(path.join(subcrates, "House.crate")));
  assert.ok(!fs.existsSync(path.join(subcrates, "Deep.crate")));

  await waitForRow("Casa");
  assert.deepEqual(await treeRows(), [
    "1 Acid", "2 a.mp3", "1 Casa", "2 x.mp3", "1 Disco", "2 d.mp3", "2 t.mp3 (referência)",
    "1 Techno", "2 t.mp3", "2 Deep", "3 y.mp3",
  ]);
  assert.ok(await app.execute("return !!document.querySelector('.banner-success')"), "the summary stays above the new tree");
});

test("a failed apply keeps the edits until Cancelar reloads the tree", async () => {
  await openRoute(app, "Crates");
  await waitForRow("Acid");
  await renameRow("Disco", "Disco Music");
  await renameRow("Acid", "Casa");
  await app.clickButton("Aplicar (2)");
  const message =
    `Não foi possível aplicar todas as mudanças: já existe algo em '${path.join(music, "Casa")}'. ` +
    "0 de 2 mudanças já tinham sido aplicadas antes deste erro.";
  await app.waitFor(() => app.execute("return document.querySelector('.banner-error')?.innerText"), { what: "the error" });
  assert.equal(await app.execute("return document.querySelector('.banner-error').innerText"), message);
  const edited = await treeRows();
  assert.ok(edited.includes("1 Disco Music") && edited.filter((row) => row === "1 Casa").length === 2, edited.join(", "));
  assert.ok(fs.existsSync(path.join(music, "Acid", "a.mp3")));
  assert.ok(fs.existsSync(path.join(music, "Disco", "d.mp3")), "a batch that cannot be made whole moves nothing");

  await app.clickButton("Cancelar");
  await app.waitFor(async () => (await treeRows()).includes("1 Acid"), { what: "the reloaded tree" });
  const reloaded = await treeRows();
  assert.ok(reloaded.includes("1 Disco") && !reloaded.includes("1 Disco Music"), reloaded.join(", "));
  assert.equal(await app.execute("return !!document.querySelector('.banner-error')"), false);
});

// Between the last track of Casa and the crate Disco: near the rows' left edge
// the crate goes to the top level after Casa, further right into Casa.
test("a drop between two rows shows the line where the crate lands", async () => {
  await openRoute(app, "Crates");
  await waitForRow("Acid");
  const before = await treeRows();
  assert.deepEqual(before.slice(0, 6), ["1 Acid", "2 a.mp3", "1 Casa", "2 x.mp3", "1 Disco", "2 d.mp3"]);
  const indent = 20;
  const rowPadding = await app.execute("return parseFloat(getComputedStyle(document.documentElement).fontSize) / 2");
  for (const { x, level, rows } of [
    { x: 5, level: 0, rows: ["1 Casa", "2 x.mp3", "1 Acid", "2 a.mp3", "1 Disco"] },
    { x: 45, level: 1, rows: ["1 Casa", "2 x.mp3", "2 Acid", "3 a.mp3", "1 Disco"] },
  ]) {
    const shown = await dragToGap("Acid", "Disco", x);
    if (level === 0) await app.saveScreenshot("crates-drop-line");
    assert.deepEqual(shown.outlined, [], `a row is outlined as if the crate went inside it: ${JSON.stringify(shown)}`);
    assert.ok(shown.line, `no drop line: ${JSON.stringify(shown)}`);
    assert.ok(Math.abs(shown.line.top - shown.gapTop) <= 3, `the line is not at the gap: ${JSON.stringify(shown)}`);
    assert.ok(
      Math.abs(shown.line.left - (level * indent + rowPadding)) <= 4,
      `the line is not at level ${level}: ${JSON.stringify(shown)}`,
    );
    await app.waitFor(async () => (await treeRows()).slice(0, 5).join() === rows.join(), {
      what: `Acid at level ${level + 1}, where the line showed it`,
    });
    await app.clickButton("Cancelar");
    await app.waitFor(async () => (await treeRows()).join() === before.join(), { what: "the reloaded tree" });
  }
});
