// The crate editor from the keyboard, as a new user works it: Tab into the
// tree and out again both ways, a track renamed keeps its extension and
// another extension is refused with its reason, and a reference row renamed
// moves the file into the crate that shows it.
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

test("a reference row renamed moves its file into the crate that shows it", async () => {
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

  assert.ok(fs.existsSync(path.join(music, "House", "Emprestada.mp3")));
  assert.ok(!fs.existsSync(path.join(music, "Techno", "t.mp3")));
  assert.deepEqual(crateFileTracks(path.join(serato, "Subcrates", "House.crate")), [
    path.join(music, "House", "Emprestada.mp3"),
    path.join(music, "House", "Faixa nova.mp3"),
  ].sort());
  await waitForRowOf(app, "Emprestada.mp3");
});
