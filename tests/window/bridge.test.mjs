// The bridge's answers in the real window when they are large or come late,
// driven by the automation session and by the page alone as a user's is.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { startApp } from "./webdriver.mjs";

const home = process.env.HOME;
const library = path.join(home, "Biblioteca grande");
const music = path.join(library, "Música");
const serato = path.join(library, "_Serato_");
const configFile = path.join(process.env.XDG_CONFIG_HOME, "app.orvale.desktop", "config.json");
const request = { music_library_path: music, serato_library_path: serato, sort_alphabetically: true };
let app;

// Three thousand tracks in a hundred folders: an answer of some 400 KB, well
// past the sizes that used to kill the program on a second or third preview.
function makeLibrary() {
  for (let f = 0; f < 100; f++) {
    const folder = path.join(music, `Gênero ${f % 10}`, `Coletânea de sets ao vivo ${f}`);
    fs.mkdirSync(folder, { recursive: true });
    for (let t = 0; t < 30; t++) fs.writeFileSync(path.join(folder, `Faixa ${t} — artista convidado.mp3`), "");
  }
  fs.mkdirSync(serato, { recursive: true });
}

// The program this test started, for as long as it runs.
const programAlive = () => app.programPids().length > 0;

before(async () => {
  fs.rmSync(path.dirname(configFile), { recursive: true, force: true });
  makeLibrary();
  app = await startApp();
});
after(async () => app && (await app.close()));

test("ten large previews in a row, the window used between them", async () => {
  for (let round = 1; round <= 10; round++) {
    const reply = await app.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.webkit.messageHandlers.orvale.postMessage({ cmd: "preview_sync", args: { request: arguments[0] } })
         .then((text) => { const r = JSON.parse(text); done({ ok: r.ok, error: r.error, chars: text.length }); },
               (e) => done({ thrown: String(e) }));`,
      [request],
    );
    assert.equal(reply.ok, true, `round ${round}: ${JSON.stringify(reply)}`);
    assert.ok(reply.chars > 280000, `round ${round}: ${reply.chars} characters`);
    // Between previews the page draws and other commands come and go.
    assert.equal((await app.invoke("get_config")).ok, true);
    const listened = await app.invoke("plugin:event|listen", { event: "sync-progress" });
    await app.invoke("plugin:event|unlisten", { event: "sync-progress", id: listened.value });
    await app.execute("window.scrollTo(0, document.body.scrollHeight); window.scrollTo(0, 0)");
    await app.screenshot();
  }
  assert.equal(await app.title(), "Orvale");
});

test("the same previews driven by the page alone, the automation session idle", async () => {
  const before = JSON.parse(fs.existsSync(configFile) ? fs.readFileSync(configFile, "utf8") : "null");
  // The page runs the loop and says it is done by saving a setting; nothing
  // but the file system and the program's process is watched meanwhile.
  await app.execute(
    `const request = arguments[0];
     const post = (m) => window.webkit.messageHandlers.orvale.postMessage(m).then((t) => JSON.parse(t));
     (async () => {
       const seen = [];
       for (let round = 0; round < 10; round++) {
         const preview = await post({ cmd: "preview_sync", args: { request } });
         seen.push(preview.ok ? preview.value.changes.length : preview.error);
         await post({ cmd: "get_config", args: {} });
         await new Promise((r) => requestAnimationFrame(r));
       }
       const config = (await post({ cmd: "get_config", args: {} })).value;
       // A path, as the setting must be: one step per preview's crate count.
       config.soulseek_share_path = "/" + seen.join("/");
       await post({ cmd: "save_config", args: { config } });
     })();`,
    [request],
  );
  const saved = await app.waitFor(
    () => {
      if (!programAlive()) throw new Error("the program died");
      if (!fs.existsSync(configFile)) return null;
      const config = JSON.parse(fs.readFileSync(configFile, "utf8"));
      return config.soulseek_share_path !== before?.soulseek_share_path ? config : null;
    },
    { what: "the page's ten previews", intervalMs: 500, timeoutMs: 300000 },
  );
  const seen = saved.soulseek_share_path.split("/").slice(1);
  assert.equal(seen.length, 10, saved.soulseek_share_path);
  assert.ok(seen.every((n) => /^\d+$/.test(n) && n !== "0" && n === seen[0]), saved.soulseek_share_path);
  assert.equal(await app.title(), "Orvale");
});
