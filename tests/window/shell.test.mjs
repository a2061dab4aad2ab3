// The real program in its window: bridge, settings, grant and resource protocol.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { startApp } from "./webdriver.mjs";

const configDir = path.join(process.env.XDG_CONFIG_HOME, "app.orvale.desktop");
let app;

before(async () => {
  fs.rmSync(configDir, { recursive: true, force: true });
  app = await startApp();
});
after(async () => app && (await app.close()));

test("the window is titled Orvale with an 800 by 700 content area", async () => {
  assert.equal(await app.title(), "Orvale");
  const size = await app.execute("return [window.innerWidth, window.innerHeight]");
  assert.deepEqual(size, [800, 700]);
});

test("get_config answers the defaults and creates nothing", async () => {
  const reply = await app.invoke("get_config");
  assert.equal(reply.ok, true);
  // Key order as the page sees it (the driver's own serialisation reorders).
  const keys = await app.executeAsync(
    `const done = arguments[arguments.length - 1];
     window.webkit.messageHandlers.orvale.postMessage({ cmd: "get_config", args: {} })
       .then((text) => done(JSON.stringify(Object.keys(JSON.parse(text).value))));`,
  );
  assert.deepEqual(JSON.parse(keys), [
    "music_library_path", "serato_library_path", "sort_alphabetically", "download_destination_path",
    "soulseek_username", "slskd_port", "slskd_host", "soulseek_share_enabled", "soulseek_share_path",
    "installation_id", "onboarding_completed",
  ]);
  assert.equal(reply.value.slskd_port, 5030);
  assert.equal(reply.value.music_library_path, null);
  assert.equal(fs.existsSync(configDir), false);
});

test("save_config then get_config round-trips the whole record", async () => {
  const config = (await app.invoke("get_config")).value;
  config.music_library_path = "/home/dj/Música";
  config.onboarding_completed = true;
  assert.deepEqual(await app.invoke("save_config", { config }), { ok: true, value: null });
  assert.deepEqual((await app.invoke("get_config")).value, config);
  const text = fs.readFileSync(path.join(configDir, "config.json"), "utf8");
  assert.ok(text.startsWith('{\n  "music_library_path": "/home/dj/Música",\n'));
  assert.ok(text.endsWith("\n}"));
});

test("unknown names and missing arguments are refused with the shell's texts", async () => {
  assert.deepEqual(await app.invoke("Get_config"), { ok: false, error: "Command Get_config not found" });
  assert.deepEqual(await app.invoke("save_config", {}), {
    ok: false,
    error: "invalid args `config` for command `save_config`: command save_config missing required key config",
  });
});

test("malformed bridge messages are refused and the window keeps working", async () => {
  for (const bad of ["just text", [1, 2], {}, { cmd: 7 }, { cmd: "get_config", args: [1] }]) {
    const reply = await app.invokeRaw(bad);
    assert.equal(reply.ok, false, JSON.stringify(bad));
    assert.match(reply.error, /^invalid bridge message: /);
  }
  assert.equal((await app.invoke("get_config")).ok, true);
});

test("listen and unlisten work from the main window", async () => {
  const listened = await app.invoke("plugin:event|listen", { event: "sync-progress" });
  assert.equal(listened.ok, true);
  assert.equal(typeof listened.value, "number");
  const unlistened = await app.invoke("plugin:event|unlisten", { event: "sync-progress", id: listened.value });
  assert.deepEqual(unlistened, { ok: true, value: null });
});

test("the URL opener refuses an ftp address and the runner refuses other programs", async () => {
  const ftp = await app.invoke("plugin:opener|open_url", { url: "ftp://example.com/file" });
  assert.equal(ftp.ok, false);
  assert.match(ftp.error, /not allowed/);
  const spawnCall = await app.invoke("plugin:shell|spawn", { program: "binaries/yt-dlp", args: [] });
  assert.equal(spawnCall.ok, false);
  const other = await app.invoke("plugin:shell|execute", { program: "/bin/sh", args: ["-c", "true"] });
  assert.equal(other.ok, false);
  const ytdlp = await app.invoke("plugin:shell|execute", { program: "binaries/yt-dlp", args: ["--version"] });
  assert.equal(ytdlp.ok, true, JSON.stringify(ytdlp));
  assert.equal(ytdlp.value.code, 0);
});

test("the resource protocol serves visible files and refuses hidden ones", async () => {
  const music = path.join(process.env.HOME, "Music");
  const hidden = path.join(process.env.HOME, ".secret");
  fs.mkdirSync(music, { recursive: true });
  fs.mkdirSync(hidden, { recursive: true });
  fs.writeFileSync(path.join(music, "visible.txt"), "visible bytes");
  fs.writeFileSync(path.join(hidden, "hidden.txt"), "hidden bytes");
  const load = (p) =>
    app.executeAsync(
      `const done = arguments[arguments.length - 1];
       const x = new XMLHttpRequest();
       x.open("GET", "orvale-resource://localhost/" + encodeURIComponent(arguments[0]));
       x.onload = () => done({ status: x.status, body: x.responseText });
       x.onerror = () => done({ error: true });
       x.send();`,
      [p],
    );
  const ok = await load(path.join(music, "visible.txt"));
  assert.equal(ok.body, "visible bytes");
  const refused = await load(path.join(hidden, "hidden.txt"));
  assert.notEqual(refused.body, "hidden bytes");
  const dotted = await load(path.join(music, "..", ".secret", "hidden.txt"));
  assert.notEqual(dotted.body, "hidden bytes");
});
