// The screens in the real window: settings folders through the GTK dialog, a
// profile saved to the stand-in, a sync, duplicates with the Trash and the
// audio preview, then sign-out.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { configureFileChooser, installFakeBrowser, root, startApp, startStandin } from "./webdriver.mjs";
import { answerFolderDialog, chooseFolder, configDir, gateView, openRoute, reachReady, readConfig } from "./flows.mjs";

const home = process.env.HOME;
// xdotool types non-ASCII letters through a remapped key, which drops some
// under load; the folder typed into the dialog is plain ASCII.
const music = path.join(home, "Musica");
const serato = path.join(home, "Serato", "_Serato_");
const dupes = path.join(home, "Duplicadas");
const fixture = path.join(root, "build", "window_audio_fixture");
let standin;
let app;

function mp3(file, seconds, artist, title) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  execFileSync(fixture, artist ? [file, String(seconds), artist, title] : [file, String(seconds)]);
}

before(async () => {
  fs.rmSync(configDir(), { recursive: true, force: true });
  mp3(path.join(music, "a.mp3"), 1);
  mp3(path.join(music, "House", "x.mp3"), 1);
  mp3(path.join(music, "House", "Deep", "y.mp3"), 1);
  fs.mkdirSync(path.join(serato, "Subcrates"), { recursive: true });
  mp3(path.join(dupes, "one", "song.mp3"), 6, "Artista", "Canção");
  mp3(path.join(dupes, "two", "song (copy).mp3"), 6, "Artista", "Canção (feat. Outro)");
  installFakeBrowser();
  configureFileChooser();
  standin = await startStandin();
  app = await startApp();
  await reachReady(app);
});
after(async () => {
  if (app) await app.close();
  if (standin) await standin.stop();
});

test("settings: folders chosen in the GTK dialog are saved", async () => {
  await openRoute(app, "Configurações");
  await chooseFolder(app, "Pasta das músicas", "Selecionar pasta de músicas", music);
  await chooseFolder(app, "Pasta do Serato (_Serato_)", "Selecionar pasta _Serato_", serato);
  await app.waitFor(() => readConfig().serato_library_path === serato, { what: "the saved settings" });
  assert.equal(readConfig().music_library_path, music);
  await app.saveScreenshot("settings");
});

test("profile: a saved profile reaches the stand-in service", async () => {
  await openRoute(app, "Perfil");
  await app.typeIntoField("Nome artístico", "DJ Orvalho");
  await app.clickButton("Salvar perfil");
  const user = await app.waitFor(async () => {
    const reply = await app.invoke("bootstrap_app");
    return reply.ok && reply.value.user && reply.value.user.artist_name === "DJ Orvalho" ? reply.value.user : null;
  }, { what: "the saved profile" });
  assert.equal(user.artist_name, "DJ Orvalho");
  await app.saveScreenshot("profile");
});

test("sync: the screen's sync writes the crates and shows its summary", async () => {
  await openRoute(app, "Sincronização");
  await app.clickButton("Sincronizar com o Serato");
  await app.waitFor(() => app.execute("return !!document.querySelector('.banner-success')"), {
    what: "the summary banner",
  });
  for (const crate of ["House.crate", "House%%Deep.crate"]) {
    assert.ok(fs.existsSync(path.join(serato, "Subcrates", crate)), crate);
  }
  await app.saveScreenshot("sync");
});

test("sync: run_sync delivers sync-progress to a subscribed callback", async () => {
  mp3(path.join(music, "Techno", "z.mp3"), 1);
  const result = await app.executeAsync(
    `const done = arguments[arguments.length - 1];
     const post = (m) => window.webkit.messageHandlers.orvale.postMessage(m).then((t) => JSON.parse(t));
     (async () => {
       const seen = [];
       const id = (await post({ cmd: "plugin:event|listen", args: { event: "sync-progress" } })).value;
       const previous = window.__orvale_bridge.deliver;
       window.__orvale_bridge.deliver = (event, ids, payload) => {
         if (event === "sync-progress" && ids.includes(id)) seen.push(payload);
         else previous.call(window.__orvale_bridge, event, ids, payload);
       };
       const request = { music_library_path: arguments[0], serato_library_path: arguments[1], sort_alphabetically: false };
       const summary = await post({ cmd: "run_sync", args: { request } });
       await new Promise((r) => setTimeout(r, 200));
       window.__orvale_bridge.deliver = previous;
       await post({ cmd: "plugin:event|unlisten", args: { event: "sync-progress", id } });
       done({ summary, seen });
     })();`,
    [music, serato],
  );
  assert.equal(result.summary.ok, true, JSON.stringify(result.summary));
  assert.equal(result.summary.value.created, 1);
  assert.deepEqual(result.seen, [
    { current: 1, total: 1, message: 'Criando playlist "Techno.crate"', file_name: "Techno.crate" },
  ]);
});

test("duplicates: scan, preview plays, deletion moves the file to the Trash", async () => {
  await openRoute(app, "Duplicados");
  await app.clickButton("Escolher…");
  answerFolderDialog("Selecionar pasta para buscar duplicadas", dupes);
  await app.waitForText(dupes);
  await app.clickButton("Buscar duplicadas");
  await app.waitFor(() => app.execute("return document.querySelectorAll('input[type=checkbox][aria-labelledby]').length === 2"), {
    what: "the duplicate group",
    timeoutMs: 30000,
  });

  await app.clickCss("button[aria-label='Tocar prévia']");
  await app.waitFor(() => app.execute("const a = document.querySelector('audio'); return !!a && a.currentTime > 0.3"), {
    what: "the preview's time to advance",
    timeoutMs: 20000,
  });
  await app.saveScreenshot("duplicates");

  const copy = path.join(dupes, "two", "song (copy).mp3");
  // The checkbox whose accessible name is the copy's path.
  const [box] = await app.find(
    "xpath",
    "//input[@type='checkbox' and @aria-labelledby = //*[contains(text(), 'song (copy).mp3')]/@id]",
  );
  assert.ok(box, "the copy's checkbox");
  await app.request("POST", `/element/${box}/click`, {});
  await app.clickButton("Excluir selecionadas (1) para a lixeira");
  await app.waitFor(() => !fs.existsSync(copy), { what: "the file to leave its folder" });
  const trash = path.join(process.env.XDG_DATA_HOME, "Trash");
  assert.ok(fs.existsSync(path.join(trash, "files", "song (copy).mp3")));
  assert.ok(fs.existsSync(path.join(trash, "info", "song (copy).mp3.trashinfo")));
  // A group left with one track is trimmed away.
  await app.waitFor(() => app.execute("return document.querySelectorAll('input[type=checkbox][aria-labelledby]').length === 0"), {
    what: "the group to be trimmed",
  });
});

test("integrations screen shows", async () => {
  await openRoute(app, "Integrações");
  await app.saveScreenshot("integrations");
});

test("sign-out returns to the login screen", async () => {
  await openRoute(app, "Configurações");
  await app.clickButton("Sair da conta");
  assert.equal(await app.waitFor(async () => ((await gateView(app)) === "login" ? "login" : null), {
    what: "the login screen",
  }), "login");
});
