// The crate editor from the keyboard, as a new user works it: Tab into the
// tree and out again both ways, a track renamed keeps its extension and
// another extension is refused with its reason, a reference row renamed
// renames the file where it lives, a typed name is one name, and a refusal
// goes once the name it names is mended.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { writeMp3 } from "./fixtures.mjs";
import { configDir, openRoute, startReadyApp, stopReadyApp, syncLibrary } from "./flows.mjs";
import { crateFileTracks, dragRowOf, rowsOf, waitForRowOf } from "./crate-tree.mjs";
import { focused, pressKeysSeen, tabTo, typeKeys, waitForFocus } from "./keyboard.mjs";

const library = path.join(process.env.HOME, "crate-keys");
const music = path.join(library, "Música");
const serato = path.join(library, "_Serato_");
let standin;
let app;

before(async () => {
  fs.rmSync(configDir(), { recursive: true, force: true });
  writeMp3(path.join(music, "House", "x.mp3"));
  writeMp3(path.join(music, "Techno", "t.mp3"));
  fs.mkdirSync(path.join(serato, "Subcrates"), { recursive: true });
  ({ app, standin } = await startReadyApp());
  await syncLibrary(app, music, serato);
});
after(async () => {
  await stopReadyApp({ app, standin });
});

const onRow = (name) => (now) => now.role === "treeitem" && now.text === name;
const buttons = () =>
  app.execute("return [...document.querySelectorAll('.actions button')].map((b) => b.innerText.trim())");

// From the screen's heading (where a sidebar choice puts the keyboard), Tab
// by Tab into the tree's first row.
async function tabIntoTree() {
  await app.waitForScreen("Crates");
  await app.execute("document.querySelector('.screen-header h2').focus()");
  for (let i = 0; i < 6 && (await focused(app)).role !== "treeitem"; i++) await pressKeysSeen(app, "Tab");
  return waitForFocus(app, (now) => now.role === "treeitem", "a row of the tree");
}

async function arrowTo(name) {
  for (let i = 0; i < 10 && !onRow(name)(await focused(app)); i++) await pressKeysSeen(app, "Down");
  return waitForFocus(app, onRow(name), `the row ${name}`);
}

test("Tab and Shift+Tab leave the tree for the page's controls", async () => {
  await openRoute(app, "Crates");
  await waitForRowOf(app, "House");
  assert.deepEqual(await buttons(), ["Atualizar", "Aplicar"]);
  await tabIntoTree();
  // The tree is the page's last control: Tab goes on round to the sidebar.
  await pressKeysSeen(app, "Tab");
  const next = await focused(app);
  assert.ok(next.role !== "treeitem" && !next.page, JSON.stringify(next));
  assert.equal(next.text, "Início");
  await pressKeysSeen(app, "shift+Tab");
  await waitForFocus(app, (now) => now.role === "treeitem", "the tree again");
  await pressKeysSeen(app, "shift+Tab");
  assert.deepEqual(await focused(app), { tag: "BUTTON", role: null, text: "Atualizar", page: false });
});

test("a track renamed from the keyboard keeps its extension, and another one is refused", async () => {
  await openRoute(app, "Crates");
  await waitForRowOf(app, "x.mp3");
  await tabIntoTree();
  await arrowTo("x.mp3");
  await pressKeysSeen(app, "Return");
  const field = await app.waitFor(
    () =>
      app.execute(
        `const i = document.activeElement;
         return i.className === "crate-tree-rename-input" && i.value.slice(i.selectionStart, i.selectionEnd);`,
      ),
    { what: "the rename field" },
  );
  assert.equal(field, "x", "the title is selected, not the extension");
  typeKeys("Faixa nova");
  await pressKeysSeen(app, "Return");
  await waitForRowOf(app, "Faixa nova.mp3");

  await arrowTo("Faixa nova.mp3");
  await pressKeysSeen(app, "Return");
  await app.waitFor(() => app.execute("return document.activeElement.className === 'crate-tree-rename-input'"), {
    what: "the rename field",
  });
  await pressKeysSeen(app, "ctrl+a");
  typeKeys("Faixa nova.flac");
  await pressKeysSeen(app, "Return");
  const reason = await app.waitFor(() => app.execute("return document.querySelector('.results-section .banner-error')?.innerText"), {
    what: "the refusal",
  });
  assert.equal(
    reason,
    '"Faixa nova.flac" não foi aplicado: o nome de uma música precisa manter a extensão ".mp3" (renomear não converte o arquivo).',
  );
  assert.ok((await rowsOf(app)).includes("2 Faixa nova.mp3"));
  await app.saveScreenshot("crate-keys-extension-refused", "Crates");

  // Shift+Tab to "Aplicar (1)", and Enter applies.
  await tabTo(app, "Aplicar (1)", { back: true });
  await pressKeysSeen(app, "Return");
  await app.waitForText("Aplicado: ");
  await app.waitFor(async () => (await buttons()).join() === "Atualizar,Aplicar", { what: "the reloaded tree" });
  assert.ok(fs.existsSync(path.join(music, "House", "Faixa nova.mp3")));
  assert.deepEqual(crateFileTracks(path.join(serato, "Subcrates", "House.crate")), [path.join(music, "House", "Faixa nova.mp3")]);
  await waitForRowOf(app, "Faixa nova.mp3");
});

test("a reference row renamed renames its file in its own folder, and every crate follows", async () => {
  await openRoute(app, "Crates");
  await waitForRowOf(app, "t.mp3");
  await dragRowOf(app, "t.mp3", "House");
  await waitForRowOf(app, "t.mp3 (referência)");
  await app.clickButton("Aplicar (1)");
  await app.waitFor(async () => (await buttons()).join() === "Atualizar,Aplicar", { what: "the reloaded tree" });
  await waitForRowOf(app, "t.mp3 (referência)");

  await tabIntoTree();
  await arrowTo("t.mp3 (referência)");
  await pressKeysSeen(app, "Return");
  await app.waitFor(() => app.execute("return document.activeElement.className === 'crate-tree-rename-input'"), {
    what: "the rename field of the reference",
  });
  typeKeys("Emprestada");
  await pressKeysSeen(app, "Return");
  await waitForRowOf(app, "Emprestada.mp3 (referência)");
  await app.saveScreenshot("crate-keys-reference-renamed", "Crates");
  await tabTo(app, "Aplicar (1)", { back: true });
  await pressKeysSeen(app, "Return");
  await app.waitForText("Aplicado: ");
  await app.waitFor(async () => (await buttons()).join() === "Atualizar,Aplicar", { what: "the reloaded tree" });

  const renamed = path.join(music, "Techno", "Emprestada.mp3");
  assert.ok(fs.existsSync(renamed), "the file is renamed where it lives");
  assert.ok(!fs.existsSync(path.join(music, "Techno", "t.mp3")));
  assert.ok(!fs.existsSync(path.join(music, "House", "Emprestada.mp3")), "the file stays out of the crate that shows it");
  assert.deepEqual(crateFileTracks(path.join(serato, "Subcrates", "Techno.crate")), [renamed]);
  assert.deepEqual(crateFileTracks(path.join(serato, "Subcrates", "House.crate")), [
    path.join(music, "House", "Faixa nova.mp3"),
    renamed,
  ]);
  await waitForRowOf(app, "Emprestada.mp3 (referência)");
  const rows = await rowsOf(app);
  assert.deepEqual(rows.filter((row) => row.includes("Emprestada")), ["2 Emprestada.mp3 (referência)", "2 Emprestada.mp3"]);
  assert.equal(rows.indexOf("2 Emprestada.mp3") - rows.indexOf("1 Techno"), 1, rows.join(", "));
  await app.saveScreenshot("crate-keys-reference-renamed-applied", "Crates");
});

const refusalAboveTree = () => app.execute("return document.querySelector('.results-section .banner-error')?.innerText ?? null");
const applyRefusal = () => app.execute("return document.querySelector('.actions ~ .banner-error')?.innerText ?? null");

// Up or Down until the keyboard is on the first row named `name`.
async function arrowToRow(name) {
  for (let i = 0; i < 12; i++) {
    const [at, target] = await app.execute(
      `const rows = [...document.querySelectorAll('[role=treeitem]')];
       const names = rows.map((row) => row.querySelector('.crate-tree-name')?.textContent);
       return [rows.indexOf(document.activeElement), names.indexOf(arguments[0])];`,
      [name],
    );
    assert.ok(target >= 0, `no row ${name}`);
    if (at === target) return;
    await pressKeysSeen(app, at >= 0 && at < target ? "Down" : "Up");
  }
  throw new Error(`the keyboard never reached the row ${name}`);
}

// Enter on the focused row, the field's selection replaced by what is typed, Enter.
async function renameFocused(typed) {
  await pressKeysSeen(app, "Return");
  await app.waitFor(() => app.execute("return document.activeElement.className === 'crate-tree-rename-input'"), {
    what: "the rename field",
  });
  typeKeys(typed);
  await pressKeysSeen(app, "Return");
}

test("a typed name is one name: a slash, '.' or '..' is refused with its reason", async () => {
  await openRoute(app, "Crates");
  await waitForRowOf(app, "House");
  const before = await rowsOf(app);
  await tabIntoTree();
  const crateSlash = (typed) =>
    `"${typed}" não foi aplicado: o nome não pode conter "/" (para mudar a crate de lugar, arraste-a).`;
  // Techno is a folder and Voz is none: either way it is a name, refused as one.
  for (const [row, typed, reason] of [
    ["House", "Techno/House Movida", crateSlash("Techno/House Movida")],
    ["House", "Voz/Violão", crateSlash("Voz/Violão")],
    ["Faixa nova.mp3", "../Techno/a movido", '"../Techno/a movido.mp3" não foi aplicado: o nome não pode conter "/".'],
    ["House", "..", '".." não foi aplicado: o nome não pode ser "." nem "..".'],
  ]) {
    await arrowToRow(row);
    await renameFocused(typed);
    await app.waitFor(async () => (await refusalAboveTree()) === reason, { what: `the refusal of ${typed}` });
    if (typed === "Voz/Violão") await app.saveScreenshot("crate-keys-name-with-slash-refused", "Crates");
  }
  assert.deepEqual(await rowsOf(app), before, "no row took a refused name");
  assert.deepEqual(await buttons(), ["Atualizar", "Aplicar"]);
  assert.ok(fs.existsSync(path.join(music, "House", "Faixa nova.mp3")));
  assert.ok(!fs.existsSync(path.join(music, "Techno", "House Movida")) && !fs.existsSync(path.join(music, "Voz")));
});

test("the refusal of an apply goes once the name it names is mended", async () => {
  await openRoute(app, "Crates");
  await waitForRowOf(app, "House");
  await tabIntoTree();
  await arrowToRow("Techno");
  await renameFocused("Tec%%no");
  await waitForRowOf(app, "Tec%%no");
  await arrowToRow("House");
  await renameFocused("Casa");
  await waitForRowOf(app, "Casa");
  await tabTo(app, "Aplicar (2)", { back: true });
  await pressKeysSeen(app, "Return");
  const refusal = `Nome inválido em '${path.join(music, "Tec%%no")}': o nome de uma pasta não pode conter "%%".`;
  await app.waitFor(async () => (await applyRefusal()) === refusal, { what: "the refusal of the apply" });
  await app.saveScreenshot("crate-keys-apply-refused", "Crates");

  // Another edit leaves the refusal up: it does not mend the name it names.
  await tabIntoTree();
  await arrowToRow("Casa");
  await renameFocused("Casa Nova");
  await waitForRowOf(app, "Casa Nova");
  assert.equal(await applyRefusal(), refusal);
  await arrowToRow("Tec%%no");
  await renameFocused("Tecno");
  await waitForRowOf(app, "Tecno");
  await app.waitFor(async () => (await applyRefusal()) === null, { what: "the refusal to go" });
  await app.saveScreenshot("crate-keys-refusal-mended", "Crates");

  await tabTo(app, "Aplicar (2)", { back: true });
  await pressKeysSeen(app, "Return");
  await app.waitForText("Aplicado: ");
  await app.waitFor(async () => (await buttons()).join() === "Atualizar,Aplicar", { what: "the reloaded tree" });
  assert.ok(fs.existsSync(path.join(music, "Tecno", "Emprestada.mp3")));
  assert.ok(fs.existsSync(path.join(music, "Casa Nova", "Faixa nova.mp3")));
});
