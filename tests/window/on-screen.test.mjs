// What a click brings up lands in sight of the small window, and what the
// screens draw is whole: a failure banner or a progress list appears where
// the user looks, emoji in folder names are drawn, a long line wraps, the
// active sidebar link keeps its highlight and a profile save is confirmed.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { startReleaseHost } from "./webdriver.mjs";
import { chooseDuplicatesFolder, configDir, openRoute, startReadyApp } from "./flows.mjs";
import { holdPort, writeMp3 } from "./fixtures.mjs";

// A library of its own: the window tests share one throwaway HOME.
const place = path.join(process.env.HOME, "on-screen");
const music = path.join(place, "Música");
const serato = path.join(place, "_Serato_");
const dupes = path.join(place, "Duplicadas");
const downloads = path.join(place, "Baixados");
const bigLibrary = path.join(place, "Grande");
const BIG_CRATES = 3000;
const emojiFolder = "Sets ao vivo 🎧";
const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";
let standin;
let releaseHost;
let portHolder;
let app;

async function saveSettings(change) {
  const saved = await app.invoke("get_config");
  assert.equal(saved.ok, true, JSON.stringify(saved));
  assert.deepEqual(await app.invoke("save_config", { config: { ...saved.value, ...change } }), {
    ok: true,
    value: null,
  });
}

// Where the first element matching `css` whose text holds `text` sits within
// the content area, which is what scrolls: null while there is none.
const PLACE = `
  const [css, text] = arguments;
  const el = [...document.querySelectorAll(css)].find((e) => e.textContent.includes(text));
  if (!el) return null;
  const box = el.getBoundingClientRect();
  const area = document.querySelector(".app-content").getBoundingClientRect();
  return { top: box.top, bottom: box.bottom, areaTop: area.top, areaBottom: area.bottom };
`;

// Waits for the element to appear, then for it to be wholly in sight.
async function waitInView(css, text, name) {
  await app.waitFor(() => app.execute(PLACE, [css, text]), { what: `"${text}" to appear`, timeoutMs: 60000 });
  let last;
  try {
    await app.waitFor(
      async () => {
        last = await app.execute(PLACE, [css, text]);
        // Scroll positions are whole pixels, boxes not.
        return last.top >= last.areaTop - 1 && last.bottom <= last.areaBottom + 1;
      },
      { what: `"${text}" to be scrolled into view` },
    );
  } catch (error) {
    throw new Error(`${error.message}: ${JSON.stringify(last)}`);
  }
  await app.saveScreenshot(name);
}

before(async () => {
  fs.rmSync(configDir(), { recursive: true, force: true });
  fs.rmSync(place, { recursive: true, force: true });
  writeMp3(path.join(music, emojiFolder, "abertura.mp3"));
  writeMp3(path.join(music, "House", "x.mp3"));
  fs.mkdirSync(path.join(serato, "Subcrates"), { recursive: true });
  // Enough groups that the delete button sits far below the top of the list.
  for (let i = 0; i < 8; i++) {
    writeMp3(path.join(dupes, "um", `faixa ${i}.mp3`), { artist: "Artista", title: `Canção ${i}` });
    writeMp3(path.join(dupes, "dois", `faixa ${i} (cópia).mp3`), { artist: "Artista", title: `Canção ${i}` });
  }
  fs.mkdirSync(downloads, { recursive: true });
  // One file copied into each folder: a crate per folder, made in a moment.
  const one = path.join(place, "one.mp3");
  writeMp3(one);
  for (let i = 0; i < BIG_CRATES; i++) {
    const folder = path.join(bigLibrary, `Pasta ${String(i).padStart(4, "0")}`);
    fs.mkdirSync(folder, { recursive: true });
    fs.copyFileSync(one, path.join(folder, "faixa.mp3"));
  }
  releaseHost = await startReleaseHost();
  portHolder = await holdPort();
  ({ app, standin } = await startReadyApp());
  await saveSettings({
    music_library_path: music,
    serato_library_path: serato,
    download_destination_path: downloads,
    slskd_port: portHolder.address().port,
  });
});
after(async () => {
  // The keyring outlives this file: whatever the connect stored goes again.
  if (app) await app.invoke("disconnect_soulseek");
  if (app) await app.close();
  if (portHolder) await new Promise((r) => portHolder.close(r));
  if (releaseHost) await releaseHost.stop();
  if (standin) await standin.stop();
});

test("the window is the small one these checks are about", async () => {
  assert.deepEqual(await app.execute("return [window.innerWidth, window.innerHeight]"), [800, 700]);
});

test("a failed connection test shows its message in sight", async () => {
  await openRoute(app, "Integrações");
  await app.waitForScreen("Integrações");
  await app.clickButton("Testar conexão");
  await waitInView(".banner-error", "O slskd ainda não foi conectado.", "on-screen-integrations-test-failed");
});

// A refused login would wait out the daemon's login deadline; the port held by
// another program fails the connect at once, into the same list and banner.
test("a failed connect shows its progress and its message in sight", async () => {
  await openRoute(app, "Início");
  await openRoute(app, "Integrações");
  await app.waitForScreen("Integrações");
  await app.typeIntoField("Usuário do Soulseek", "dj_teste");
  await app.typeIntoField("Senha do Soulseek", "senha-do-teste-3");
  await app.clickButton("Conectar");
  const port = portHolder.address().port;
  await app.waitForText(`A porta ${port} já está em uso por outro programa.`, { timeoutMs: 40000 });
  await waitInView("ul.track-checklist li", "Criando configuração", "on-screen-connect-progress");
  await waitInView(".banner-error", `A porta ${port}`, "on-screen-connect-failed");
});

test("the playlist's track count line is shown whole", async () => {
  await openRoute(app, "Downloads");
  await app.waitForScreen("Baixar músicas");
  await app.waitForText(downloads);
  await app.typeIntoField("Link do Spotify", "https://open.spotify.com/playlist/0StandInPlaylist000004");
  await app.clickButton("Carregar");
  const line = "4 faixas encontradas — marque as que quer baixar";
  await app.waitForText(line);
  const shown = await app.execute(
    `const el = [...document.querySelectorAll(".path-value")].find((e) => e.textContent === arguments[0]);
     return { scroll: el.scrollWidth, client: el.clientWidth };`,
    [line],
  );
  assert.ok(shown.scroll <= shown.client, `the line is cut: ${JSON.stringify(shown)}`);
  // What "Carregar" brought up comes into sight by itself.
  await waitInView("button", "Baixar selecionadas (4)", "on-screen-playlist-loaded");
  await app.execute("document.querySelector('ul.track-checklist').scrollIntoView({ block: 'end' })");
  await app.saveScreenshot("on-screen-track-count", "Baixar músicas");
});

test("a refused YouTube link shows its message in sight", async () => {
  // Below a loaded playlist the screen's end is far from the YouTube box.
  await app.typeIntoField("Link do YouTube", "https://vimeo.com/76979871");
  await app.clickButton("Analisar");
  await waitInView(".banner-error", "O link informado não parece ser um link do YouTube.", "on-screen-youtube-refused");
});

// Left open: the table is drawn below the fold although the screen asks for it
// to be scrolled into view; the page test sees the request made.
test("a batch's results come into sight", async () => {
  await app.execute("document.querySelector('.app-content').scrollTop = 0");
  await app.clickButton("Baixar selecionadas (4)");
  // Neither Soulseek nor YouTube is reachable here: every track ends not found.
  await app.waitFor(() => app.execute("return !!document.querySelector('table.results-table')"), {
    what: "the batch results",
    timeoutMs: 180000,
  });
  await waitInView("table.results-table", "Origem", "on-screen-batch-results");
});

test("ticking a copy at the top of a long list keeps the delete button in sight", async () => {
  await chooseDuplicatesFolder(app, dupes);
  await app.clickButton("Buscar duplicadas");
  await app.waitForText("Artista — Canção 0", { timeoutMs: 30000 });
  await app.execute("document.querySelector('.app-content').scrollTop = 0");
  const [first] = await app.find("css selector", "input[type=checkbox][aria-labelledby]");
  await app.request("POST", `/element/${first}/click`, {});
  await waitInView("button", "Excluir selecionadas (1) para a lixeira", "on-screen-delete-in-reach");
  await app.request("POST", `/element/${first}/click`, {});
  await app.waitForText("Excluir selecionadas (0) para a lixeira");
});

test("a refused deletion at the end of a long list shows its message in sight", async () => {
  await chooseDuplicatesFolder(app, dupes);
  await app.clickButton("Buscar duplicadas");
  await app.waitFor(
    () => app.execute("return document.querySelectorAll('input[type=checkbox][aria-labelledby]').length === 16"),
    { what: "the eight groups", timeoutMs: 30000 },
  );
  // The last copy leaves its folder behind the screen's back: the Trash refuses it.
  const last = path.join(dupes, "dois", "faixa 7 (cópia).mp3");
  const [box] = await app.find(
    "xpath",
    "//input[@type='checkbox' and @aria-labelledby = //*[contains(text(), 'faixa 7 (cópia).mp3')]/@id]",
  );
  assert.ok(box, "the last copy's checkbox");
  await app.request("POST", `/element/${box}/click`, {});
  fs.rmSync(last);
  await app.clickButton("Excluir selecionadas (1) para a lixeira");
  await waitInView(".banner-error", "Não foi possível excluir 1 arquivo(s)", "on-screen-delete-refused");
});

test("emoji in folder names are drawn, in colour", async () => {
  await openRoute(app, "Sincronização");
  await app.waitForScreen("Sincronizar músicas");
  await app.clickButton("Preview");
  await app.waitFor(
    () => app.execute(`return [...document.querySelectorAll(".crate-name")].some((e) => e.textContent.includes("🎧"))`),
    { what: "the emoji folder's crate" },
  );
  const glyph = await app.execute(`
    const name = [...document.querySelectorAll(".crate-name")].find((e) => e.textContent.includes("🎧"));
    const node = name.firstChild;
    const range = document.createRange();
    range.setStart(node, node.textContent.indexOf("🎧"));
    range.setEnd(node, node.textContent.length);
    const width = range.getBoundingClientRect().width;
    // Drawn in red with the name's own fonts: a colour glyph keeps its own colours.
    const canvas = document.createElement("canvas");
    canvas.width = canvas.height = 48;
    const context = canvas.getContext("2d");
    context.font = "32px " + getComputedStyle(name).fontFamily;
    context.fillStyle = "#ff0000";
    context.textBaseline = "top";
    context.fillText("🎧", 4, 4);
    const pixels = context.getImageData(0, 0, 48, 48).data;
    let drawn = 0;
    let coloured = 0;
    for (let i = 0; i < pixels.length; i += 4) {
      const [r, g, b, a] = pixels.slice(i, i + 4);
      if (a < 128) continue;
      drawn++;
      if (!(r > 150 && g < 80 && b < 80)) coloured++;
    }
    return { width, drawn, coloured };`);
  await app.saveScreenshot("on-screen-emoji-folder", "Sincronizar músicas");
  assert.ok(glyph.width >= 10, `the emoji takes no room: ${JSON.stringify(glyph)}`);
  assert.ok(glyph.drawn > 20 && glyph.coloured > glyph.drawn / 2, `the emoji is not drawn in colour: ${JSON.stringify(glyph)}`);
});

test("the active sidebar link keeps its highlight under the pointer", async () => {
  const look = () =>
    app.execute(`const link = document.querySelector(".app-sidebar-link.active");
                 const s = getComputedStyle(link);
                 return { background: s.backgroundColor, colour: s.color, hovered: link.matches(":hover") };`);
  const pointAt = async (css) => {
    const [id] = await app.find("css selector", css);
    await app.request("POST", "/actions", {
      actions: [
        {
          type: "pointer",
          id: "mouse",
          parameters: { pointerType: "mouse" },
          actions: [{ type: "pointerMove", origin: { [ELEMENT]: id }, x: 0, y: 0 }],
        },
      ],
    });
  };
  await pointAt(".screen-header h2");
  await app.waitFor(async () => !(await look()).hovered, { what: "the pointer off the sidebar" });
  const idle = await look();
  await pointAt(".app-sidebar-link.active");
  await app.waitFor(async () => (await look()).hovered, { what: "the pointer over the active link" });
  assert.deepEqual(await look(), { ...idle, hovered: true });
  await app.saveScreenshot("on-screen-sidebar-hover");
});

test("a saved profile stays confirmed after the check that follows the save", async () => {
  await openRoute(app, "Perfil");
  await app.waitForScreen("Perfil");
  await app.typeIntoField("Cidade", "Olinda");
  // The check is seen on the bridge: React may draw its loading gate and the
  // screen it brings back in one go, so the screen need not be a new node. The
  // hook is on the prototype, which outlives the handler's wrapper.
  await app.execute(`const proto = Object.getPrototypeOf(window.webkit.messageHandlers.orvale);
    const post = proto.postMessage;
    const check = (window.profileCheck = { started: false, done: false });
    proto.postMessage = function (message) {
      const answer = post.call(this, message);
      if (message.cmd === "bootstrap_app") check.started = true;
      else if (message.cmd === "get_config" && check.started) {
        proto.postMessage = post;
        answer.finally(() => requestAnimationFrame(() => requestAnimationFrame(() => (check.done = true))));
      }
      return answer;
    };`);
  await app.clickButton("Salvar perfil");
  await app.waitFor(() => app.execute("return window.profileCheck.done"), {
    what: "the check that follows the save",
    timeoutMs: 60000,
  });
  assert.equal(await app.execute("return !!document.querySelector('.app-content main.screen .field input')"), true);
  await waitInView(".banner-success", "Perfil salvo com sucesso.", "on-screen-profile-saved");
});

test("a preview of thousands of crates draws a screenful and scrolls to the last", async () => {
  await saveSettings({ music_library_path: bigLibrary });
  await openRoute(app, "Início");
  await openRoute(app, "Sincronização");
  await app.waitForText(bigLibrary);
  await app.clickButton("Preview");
  await app.waitForText(`Playlists novas (${BIG_CRATES})`, { timeoutMs: 120000 });
  const drawn = () => app.execute("return document.querySelectorAll('.crate-row').length");
  assert.ok((await drawn()) < 100, `${await drawn()} rows drawn of ${BIG_CRATES}`);
  await app.saveScreenshot("on-screen-large-preview", "Sincronizar músicas");

  const last = `Pasta ${BIG_CRATES - 1}`;
  // Rows measured as they come in may lengthen the list: scroll to its end until it holds.
  await app.waitFor(
    async () => {
      await app.execute("const a = document.querySelector('.app-content'); a.scrollTop = a.scrollHeight");
      const at = await app.execute(PLACE, [".crate-name", last]);
      return at !== null && at.top >= at.areaTop - 1 && at.bottom <= at.areaBottom + 1;
    },
    { what: `the crate ${last} in sight at the end` },
  );
  await app.saveScreenshot("on-screen-large-preview-end", "Sincronizar músicas");
  assert.ok((await drawn()) < 100, `${await drawn()} rows drawn at the end`);
  await saveSettings({ music_library_path: music });
});
