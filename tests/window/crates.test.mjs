// The crate editor in the real window, on a library synced once: a rename by
// double-click, a crate dragged into another and a track dragged into a third
// crate, applied in one go; then a rename onto a folder that already exists.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { installFakeBrowser, root, startApp, startStandin } from "./webdriver.mjs";
import { configDir, openRoute, reachReady } from "./flows.mjs";

// A library of its own: the window tests share one throwaway HOME.
const library = path.join(process.env.HOME, "crate-editor");
const music = path.join(library, "Música");
const serato = path.join(library, "_Serato_");
const subcrates = path.join(serato, "Subcrates");
const fixture = path.join(root, "build", "window_audio_fixture");
const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";
let standin;
let app;

function mp3(...segments) {
  const file = path.join(music, ...segments);
  fs.mkdirSync(path.dirname(file), { recursive: true });
  execFileSync(fixture, [file, "1"]);
}

// The track paths of a Serato crate file: tagged blocks (four ASCII letters,
// a big-endian length), each track an "otrk" holding a "ptrk" in UTF-16BE.
function crateTracks(fileName) {
  const data = fs.readFileSync(path.join(subcrates, fileName));
  const tracks = [];
  for (let at = 0; at < data.length; ) {
    const tag = data.toString("latin1", at, at + 4);
    const length = data.readUInt32BE(at + 4);
    const body = data.subarray(at + 8, at + 8 + length);
    if (tag === "otrk") {
      assert.equal(body.toString("latin1", 0, 4), "ptrk");
      const text = Buffer.from(body.subarray(8, 8 + body.readUInt32BE(4)));
      tracks.push(text.swap16().toString("utf16le"));
    }
    at += 8 + length;
  }
  return tracks;
}

// Each row as its depth and text, e.g. "2 t.mp3 (referência)".
function treeRows() {
  return app.execute(
    `return [...document.querySelectorAll('[role=treeitem]')]
       .map((row) => row.getAttribute('aria-level') + ' ' + row.querySelector('.crate-tree-row').textContent.replace(/^[▾▸]/, '').trim())`,
  );
}

async function waitForRow(name) {
  await app.waitFor(async () => (await treeRows()).some((row) => row.endsWith(` ${name}`)), { what: `the row ${name}` });
}

async function nameElement(name) {
  const xpath = `//span[contains(@class,'crate-tree-name')][normalize-space(.)=${JSON.stringify(name)}]`;
  const [id] = await app.waitFor(async () => {
    const ids = await app.find("xpath", xpath);
    return ids.length ? ids : null;
  }, { what: `the name ${name}` });
  return id;
}

// A double-click with the pointer on the name, then the new name typed on the keyboard.
async function renameRow(name, newName) {
  const click = [{ type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 }];
  await app.request("POST", "/actions", {
    actions: [
      {
        type: "pointer",
        id: "mouse",
        parameters: { pointerType: "mouse" },
        actions: [{ type: "pointerMove", origin: { [ELEMENT]: await nameElement(name) }, x: 0, y: 0 }, ...click, ...click],
      },
    ],
  });
  await app.waitFor(() => app.execute("return document.activeElement?.className === 'crate-tree-rename-input'"), {
    what: "the rename input",
  });
  const keys = [...newName, "\uE007"].flatMap((value) => [{ type: "keyDown", value }, { type: "keyUp", value }]);
  await app.request("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions: keys }] });
  await app.request("DELETE", "/actions");
  await waitForRow(newName);
}

// The browser's drag events on the rows themselves, at their places on screen,
// sharing one DataTransfer as a real drag does: from the middle of the source
// row to the middle of the target crate's row, which drops into that crate.
async function dragRow(sourceName, targetName) {
  const error = await app.executeAsync(
    `const [sourceName, targetName, done] = arguments;
     const row = (name) => [...document.querySelectorAll('.crate-tree-row')]
       .find((r) => r.querySelector('.crate-tree-name')?.textContent === name);
     const pause = (ms) => new Promise((r) => setTimeout(r, ms));
     const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
     const dataTransfer = new DataTransfer();
     const fire = (element, type) => {
       const box = element.getBoundingClientRect();
       const init = { bubbles: true, cancelable: true, clientX: box.left + 40, clientY: box.top + box.height / 2, dataTransfer };
       element.dispatchEvent(new DragEvent(type, init));
     };
     (async () => {
       const source = row(sourceName);
       const target = row(targetName);
       if (!source || !target) return done('no row ' + (source ? targetName : sourceName));
       fire(source, 'dragstart');
       await pause(50);
       fire(target, 'dragenter');
       fire(target, 'dragover');
       await frame();
       await frame();
       fire(target, 'drop');
       fire(source, 'dragend');
       done(null);
     })().catch((e) => done(String(e)));`,
    [sourceName, targetName],
  );
  assert.equal(error, null);
}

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
  // The folders as the settings screen saves them (its dialogs are tried in screens.test.mjs).
  const config = (await app.invoke("get_config")).value;
  const saved = await app.invoke("save_config", { config: { ...config, music_library_path: music, serato_library_path: serato } });
  assert.equal(saved.ok, true, JSON.stringify(saved));
  await openRoute(app, "Sincronização");
  await app.clickButton("Sincronizar com o Serato");
  await app.waitFor(() => app.execute("return !!document.querySelector('.banner-success')"), { what: "the first sync" });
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
  const idle = () => app.execute("return [...document.querySelectorAll('.actions button')].map((b) => b.innerText + (b.disabled ? ' (off)' : ''))");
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
