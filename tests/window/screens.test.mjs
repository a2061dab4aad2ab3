// The screens in the real window: settings folders through the GTK dialog, a
// profile saved to the stand-in, a sync, duplicates with the Trash and the
// audio preview, then sign-out.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { writeMp3 } from "./fixtures.mjs";
import {
  assertPaintedThroughout,
  chooseDuplicatesFolder,
  chooseFolder,
  configDir,
  gateView,
  invokeWatching,
  openRoute,
  paintingSeen,
  readConfig,
  startReadyApp,
  stopReadyApp,
  watchPainting,
} from "./flows.mjs";

const home = process.env.HOME;
const music = path.join(home, "Música");
const serato = path.join(home, "Serato", "_Serato_");
const dupes = path.join(home, "Duplicadas");
let standin;
let app;

const mp3 = (file, seconds, artist, title) => writeMp3(file, { seconds, artist, title });

before(async () => {
  fs.rmSync(configDir(), { recursive: true, force: true });
  mp3(path.join(music, "a.mp3"), 1);
  mp3(path.join(music, "House", "x.mp3"), 1);
  mp3(path.join(music, "House", "Deep", "y.mp3"), 1);
  fs.mkdirSync(path.join(serato, "Subcrates"), { recursive: true });
  mp3(path.join(dupes, "one", "song.mp3"), 6, "Artista", "Canção");
  mp3(path.join(dupes, "two", "song (copy).mp3"), 6, "Artista", "Canção (feat. Outro)");
  ({ app, standin } = await startReadyApp());
});
after(async () => {
  await stopReadyApp({ app, standin });
});

test("settings: folders chosen in the GTK dialog are saved", async () => {
  await openRoute(app, "Configurações");
  await chooseFolder(app, "Pasta das músicas", "Selecionar pasta de músicas", music);
  await chooseFolder(app, "Pasta do Serato (_Serato_)", "Selecionar pasta _Serato_", serato);
  await app.waitFor(() => readConfig().serato_library_path === serato, { what: "the saved settings" });
  assert.equal(readConfig().music_library_path, music);
  await app.saveScreenshot("settings", "Configurações");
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
  await app.saveScreenshot("profile", "Perfil");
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
  await app.saveScreenshot("sync", "Sincronizar músicas");
});

test("sync: run_sync delivers sync-progress to a subscribed callback", async () => {
  mp3(path.join(music, "Techno", "z.mp3"), 1);
  const request = { music_library_path: music, serato_library_path: serato, sort_alphabetically: false };
  const { reply: summary, seen } = await invokeWatching(app, "run_sync", { request }, "sync-progress");
  assert.equal(summary.ok, true, JSON.stringify(summary));
  assert.equal(summary.value.created, 1);
  assert.deepEqual(seen, [
    { current: 1, total: 1, message: 'Criando playlist "Techno.crate"', file_name: "Techno.crate" },
  ]);
});

test("sync: a long sync keeps drawing its progress and other commands are answered meanwhile", async () => {
  // Three thousand one-track folders: a sync that writes as many crates.
  for (let g = 0; g < 30; g++) {
    for (let a = 0; a < 100; a++) {
      const folder = path.join(music, "Longa", `G${g}`, `A${a}`);
      fs.mkdirSync(folder, { recursive: true });
      fs.writeFileSync(path.join(folder, "t.mp3"), "");
    }
  }
  await openRoute(app, "Sincronização");
  await watchPainting(app, "run_sync", "sync-progress");
  // Another command, asked for once the sync has begun to report.
  await app.execute(`
    const bridge = window.__orvale_bridge;
    const deliver = bridge.deliver;
    bridge.deliver = function (name, ids, payload) {
      if (name === "sync-progress") {
        bridge.deliver = deliver;
        window.webkit.messageHandlers.orvale.postMessage({ cmd: "get_config", args: {} });
      }
      return deliver.call(this, name, ids, payload);
    };`);
  await app.clickButton("Sincronizar com o Serato");
  const seen = await paintingSeen(app, "the sync's answer");
  assertPaintedThroughout(seen, "sync");
  assert.ok(seen.log.includes("get_config") && seen.log.indexOf("get_config") < seen.log.indexOf("run_sync"), seen.log.join(", "));
  await app.waitFor(() => app.execute("return !!document.querySelector('.banner-success')"), { what: "the summary banner" });
  assert.ok(fs.existsSync(path.join(serato, "Subcrates", "Longa%%G29%%A99.crate")));
});

test("duplicates: scan, preview plays, deletion moves the file to the Trash", async () => {
  await chooseDuplicatesFolder(app, dupes);
  await app.clickButton("Buscar duplicadas");
  await app.waitFor(() => app.execute("return document.querySelectorAll('input[type=checkbox][aria-labelledby]').length === 2"), {
    what: "the duplicate group",
  });

  await app.clickCss("button[aria-label='Tocar prévia']");
  await app.waitFor(() => app.execute("const a = document.querySelector('audio'); return !!a && a.currentTime > 0.3"), {
    what: "the preview's time to advance",
  });
  await app.saveScreenshot("duplicates", "Músicas duplicadas");
  // The pause sign is drawn from the font served with the page, not a desktop font.
  assert.equal(
    await app.execute(
      `return [...document.fonts].some((f) => f.family.replace(/"/g, "") === "Orvale Symbols" && f.status === "loaded")`,
    ),
    true,
  );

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

test("duplicates: a scan of three thousand files keeps drawing its progress", async () => {
  const many = path.join(home, "Muitas");
  const first = path.join(many, "0", "t0.mp3");
  mp3(first, 1);
  for (let i = 1; i < 3000; i++) {
    const file = path.join(many, String(i % 30), `t${i}.mp3`);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.copyFileSync(first, file);
  }
  await chooseDuplicatesFolder(app, many);
  await watchPainting(app, "scan_duplicates", "duplicates-scan-progress");
  await app.clickButton("Buscar duplicadas");
  const seen = await paintingSeen(app, "the scan's answer");
  assertPaintedThroughout(seen, "scan");
  // The tag-reading phase, drawn with its count.
  assert.ok(seen.shown.some((text) => /^\d+\/3000 — /.test(text)), seen.shown.slice(0, 5).join(" | "));
});

// What the Soulseek form shows, read from the page.
function integrationsForm() {
  return app.execute(`
    const field = (label) =>
      [...document.querySelectorAll(".field")].find((f) => f.querySelector("label")?.textContent.trim() === label);
    const pathOf = (label) => field(label)?.querySelector(".path-value")?.textContent ?? null;
    const password = field("Senha do Soulseek");
    const sharing = [...document.querySelectorAll(".checkbox-row")]
      .find((row) => row.textContent.includes("Compartilhar minhas músicas"))
      .querySelector("input");
    const [host, port] = [...field("Host / Porta da API do slskd").querySelectorAll("input")].map((i) => i.value);
    return {
      user: field("Usuário do Soulseek").querySelector("input").value,
      password: password.querySelector("input[type=password]")
        ? "input"
        : password.textContent.includes("Configurada ✓") ? "stored" : null,
      downloads: pathOf("Pasta de downloads"),
      sharing: sharing.checked,
      shared: pathOf("Pasta compartilhada"),
      host,
      port,
    };
  `);
}

// Stores (a text) or removes (null) a secret where the program keeps its own,
// as a connect or a disconnect would.
function setSecret(account, secret) {
  execFileSync("/usr/bin/python3", [
    "-c",
    `import sys, gi
gi.require_version("Secret", "1")
from gi.repository import Secret
schema = Secret.Schema.new("app.orvale.desktop.GenericPassword", Secret.SchemaFlags.DONT_MATCH_NAME,
    {"service": Secret.SchemaAttributeType.STRING, "account": Secret.SchemaAttributeType.STRING})
attributes = {"service": "app.orvale.desktop", "account": sys.argv[1]}
if len(sys.argv) > 2:
    Secret.password_store_sync(schema, attributes, Secret.COLLECTION_DEFAULT,
        "app.orvale.desktop: " + sys.argv[1], sys.argv[2], None)
else:
    Secret.password_clear_sync(schema, attributes, None)`,
    account,
    ...(secret === null ? [] : [secret]),
  ]);
}

test("integrations: the form shows the stored Soulseek settings and whether the keychain holds the password", async () => {
  const downloads = path.join(home, "Baixados");
  const saved = await app.invoke("get_config");
  assert.equal(saved.ok, true, JSON.stringify(saved));
  const config = {
    ...saved.value,
    soulseek_username: "dj_orvalho",
    slskd_host: "192.168.0.20",
    slskd_port: 5031,
    soulseek_share_enabled: true,
    soulseek_share_path: music,
    download_destination_path: downloads,
  };
  assert.deepEqual(await app.invoke("save_config", { config }), { ok: true, value: null });

  await openRoute(app, "Integrações");
  await app.waitForScreen("Integrações");
  assert.deepEqual(await integrationsForm(), {
    user: "dj_orvalho",
    password: "input",
    downloads,
    sharing: true,
    shared: music,
    host: "192.168.0.20",
    port: "5031",
  });

  // The screen reads the keychain again each time it opens. The keyring
  // outlives this file, so the password goes again whatever happens.
  try {
    setSecret("soulseek_password", "segredo");
    await openRoute(app, "Início");
    await openRoute(app, "Integrações");
    await app.waitFor(async () => (await integrationsForm()).password === "stored", {
      what: "the stored password's line",
    });
    await app.waitForText("Disponível ✓");
    await app.saveScreenshot("integrations", "Integrações");
  } finally {
    setSecret("soulseek_password", null);
  }
});

test("sign-out returns to the login screen", async () => {
  await openRoute(app, "Configurações");
  await app.clickButton("Sair da conta");
  assert.equal(await app.waitFor(async () => ((await gateView(app)) === "login" ? "login" : null), {
    what: "the login screen",
  }), "login");
});
