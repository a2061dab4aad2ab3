// The real program in its window: bridge, settings, grant, resource protocol,
// and that the window keeps its own page.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { focusDialog, pressInDialog } from "./flows.mjs";
import { root, startApp } from "./webdriver.mjs";
import { startOwned } from "./processes.mjs";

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

// WebKit cannot copy these into a message: posted as they are, their call
// never settled. Each is refused at once, through the page's client as well.
test("messages WebKit cannot carry whole are refused at once, nothing held", async () => {
  const saved = configText();
  const outcomes = await app.executeAsync(
    `const done = arguments[arguments.length - 1];
     const deep = (n) => { const top = {}; let o = top; for (let i = 0; i < n; i++) o = o.a = {}; return top; };
     const post = (m) => window.webkit.messageHandlers.orvale.postMessage(m);
     const cases = [
       { cmd: "save_config", args: { config: { onChange: () => {} } } },
       { cmd: "save_config", args: { config: { tag: Symbol("x") } } },
       { cmd: "save_config", args: { config: { root: document.body } } },
       { cmd: "save_config", args: deep(50000) },
     ];
     Promise.all(cases.map((m) => post(m).then((t) => "answered " + t, (e) => String(e && e.message))))
       .then((seen) => done({ seen, held: window.__orvale_answers_held() }));`,
  );
  assert.deepEqual(outcomes, {
    seen: [
      "invalid bridge message: a function cannot be carried",
      "invalid bridge message: a symbol cannot be carried",
      "invalid bridge message: a HTMLBodyElement cannot be carried",
      "invalid bridge message: nesting deeper than 1000 levels cannot be carried",
    ],
    held: { waiting: 0, early: 0, numbering: 0 },
  });
  assert.equal(configText(), saved, "nothing was saved");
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

// The program's own process: its peak resident memory, in MB.
function programPeakMb() {
  const [pid] = app.programPids();
  if (!pid) throw new Error("the program is not running");
  const status = fs.readFileSync(`/proc/${pid}/status`, "utf8");
  return Number(status.match(/^VmHWM:\s+(\d+)/m)[1]) / 1024;
}

test("the resource protocol answers ranges from the file itself, however large it is", async () => {
  const music = path.join(process.env.HOME, "Music");
  fs.mkdirSync(music, { recursive: true });
  // A sparse recording of 6 GB with marks at its start and near its end.
  const big = path.join(music, "set de 6 horas.wav");
  const size = 6 * 1024 ** 3;
  const fd = fs.openSync(big, "w");
  fs.writeSync(fd, "RIFF-inicio");
  fs.writeSync(fd, "fim-da-gravacao", size - 15);
  fs.closeSync(fd);
  const small = path.join(music, "visible.txt");
  fs.writeFileSync(small, "visible bytes");
  const hundred = path.join(music, "cem bytes.mp3");
  const hundredBytes = "0123456789".repeat(10);
  fs.writeFileSync(hundred, hundredBytes);
  // The page's own view of each answer: the resource protocol is of another
  // origin, so what it sees of the headers is what the answer exposes.
  const load = (p, range) =>
    app.executeAsync(
      `const [p, range, done] = arguments;
       const x = new XMLHttpRequest();
       x.open("GET", "orvale-resource://localhost/" + encodeURIComponent(p));
       if (range) x.setRequestHeader("Range", range);
       const h = (name) => x.getResponseHeader(name);
       x.onload = () => done({ status: x.status, body: x.responseText, range: h("Content-Range"),
         length: h("Content-Length"), type: h("Content-Type"), accept: h("Accept-Ranges") });
       x.onerror = () => done({ error: true });
       x.send();`,
      [p, range],
    );
  const cases = [
    [big, `bytes=${size - 15}-${size - 1}`, 206, "fim-da-gravacao", `bytes ${size - 15}-${size - 1}/${size}`],
    [big, `bytes=${size - 15}-`, 206, "fim-da-gravacao", `bytes ${size - 15}-${size - 1}/${size}`],
    [big, "bytes=-9", 206, "-gravacao", `bytes ${size - 9}-${size - 1}/${size}`],
    [big, "bytes=0-10", 206, "RIFF-inicio", `bytes 0-10/${size}`],
    [small, "bytes=2-5", 206, "sibl", "bytes 2-5/13"],
    [small, null, 200, "visible bytes", null],
    // Past the end: nothing to send, and the size for a new try.
    [small, "bytes=100-200", 416, "", "bytes */13"],
    // A suffix longer than the file is all of it; a start too large for any
    // file is past its end.
    [hundred, "bytes=-99999", 206, hundredBytes, "bytes 0-99/100"],
    [hundred, "bytes=99999999999999999999-", 416, "", "bytes */100"],
    [hundred, "bytes=95-99999999999999999999", 206, "56789", "bytes 95-99/100"],
  ];
  for (const [file, range, status, body, contentRange] of cases) {
    const got = await load(file, range);
    const what = `${path.basename(file)} ${range}`;
    assert.equal(got.status, status, what);
    assert.equal(got.body, body, what);
    assert.equal(got.range, contentRange, what);
    assert.equal(got.length, String(body.length), what);
    assert.equal(got.accept, "bytes", what);
    const type = file === hundred ? "audio/mpeg" : file === big ? "audio/wav" : "application/octet-stream";
    assert.equal(got.type, type, what);
  }
  // Only the ranges were read: nothing near the file's size was ever held.
  assert.ok(programPeakMb() < 1024, `${programPeakMb()} MB`);
  fs.rmSync(big);
});

// Posts a folder-picker command whose answer stays pending while its GTK
// dialog is open; answers the dialog's X window.
async function openFolderDialog(cmd, title) {
  await app.execute(
    `window.__held = undefined;
     window.webkit.messageHandlers.orvale.postMessage({ cmd: arguments[0], args: {} })
       .then((text) => (window.__held = JSON.parse(text)), (e) => (window.__held = { thrown: String(e) }));`,
    [cmd],
  );
  return focusDialog(title);
}

const heldAnswer = () =>
  app.waitFor(() => app.execute("return window.__held"), { what: "the folder picker's answer" });

test("answers held pending for 20 s, several times in a row, are safe and the window goes on", async () => {
  for (let round = 0; round < 3; round++) {
    await openFolderDialog("pick_music_folder", "Selecionar pasta de músicas");
    // The page itself asks for its settings all along, as a screen does,
    // while the automation session stays idle.
    await app.execute(
      `window.__asked = { answered: 0, failed: [], going: true };
       (async () => {
         while (window.__asked.going) {
           const reply = JSON.parse(await window.webkit.messageHandlers.orvale.postMessage({ cmd: "get_config", args: {} }));
           if (reply.ok) window.__asked.answered++;
           else window.__asked.failed.push(reply.error);
           await new Promise((r) => setTimeout(r, 100));
         }
       })();`,
    );
    // The hold itself is what is tested: long enough for WebKit to drop the
    // idle script context the message came in, then other messages answered
    // meanwhile, as a page does while a long command runs.
    await new Promise((r) => setTimeout(r, 12000));
    assert.equal((await app.invoke("get_config")).ok, true);
    await new Promise((r) => setTimeout(r, 8000));
    pressInDialog("Selecionar pasta de músicas", "Escape");
    assert.deepEqual(await heldAnswer(), { ok: true, value: null }, `round ${round + 1}`);
    const asked = await app.execute("window.__asked.going = false; return window.__asked");
    assert.ok(asked.answered > 0 && asked.failed.length === 0, JSON.stringify(asked));
  }
  assert.equal((await app.invoke("get_config")).ok, true);
  const listened = await app.invoke("plugin:event|listen", { event: "sync-progress" });
  assert.equal(listened.ok, true);
  assert.deepEqual(await app.invoke("plugin:event|unlisten", { event: "sync-progress", id: listened.value }), {
    ok: true,
    value: null,
  });
  assert.equal(await app.title(), "Orvale");
});

test("a folder dialog opens on its setting's folder, else on the home folder", async () => {
  const home = process.env.HOME;
  const music = path.join(home, "Minhas músicas");
  fs.mkdirSync(music, { recursive: true });
  const config = (await app.invoke("get_config")).value;
  for (const [setting, shown] of [[null, home], [music, music], [path.join(home, "Sumiu"), home]]) {
    const saved = await app.invoke("save_config", { config: { ...config, music_library_path: setting } });
    assert.deepEqual(saved, { ok: true, value: null });
    await openFolderDialog("pick_music_folder", "Selecionar pasta de músicas");
    // "Selecionar" with nothing picked in the list chooses the folder shown.
    pressInDialog("Selecionar pasta de músicas", "alt+s");
    assert.deepEqual(await heldAnswer(), { ok: true, value: shown }, `setting ${setting}`);
  }
});

// A page that, wherever it is shown, tries to point the music folder at "/".
const hostilePage = `<!doctype html><title>hostile</title><script>
  const h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.orvale;
  if (h) h.postMessage({ cmd: "save_config", args: { config: { music_library_path: "/" } } })
    .then((text) => fetch("/answered?" + encodeURIComponent(text)).catch(() => {}));
</script>`;

// A site of another origin on loopback; `hits` lists every path asked of it.
async function startForeignSite() {
  const hits = [];
  const server = http.createServer((req, res) => {
    hits.push(req.url);
    res.writeHead(200, { "content-type": "text/html" });
    res.end(hostilePage);
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    hits,
    close: () => new Promise((r) => server.close(r)),
  };
}

const configText = () => {
  const file = path.join(configDir, "config.json");
  return fs.existsSync(file) ? fs.readFileSync(file, "utf8") : null;
};

async function addFrame(url) {
  await app.execute(
    `const f = document.createElement("iframe");
     f.src = arguments[0];
     document.body.appendChild(f);`,
    [url],
  );
}

// A refused load leaves no event to wait for: the page must stay ours for a moment.
async function pageStaysOwn(ownUrl, what) {
  for (const end = performance.now() + 800; performance.now() < end; ) {
    assert.equal(await app.execute("return location.href"), ownUrl, what);
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.equal((await app.invoke("get_config")).ok, true, what);
}

test("navigations of the window or of a frame to any other address are refused", async () => {
  const own = await app.execute("return location.href");
  assert.match(own, /^orvale:\/\/localhost\//);
  const site = await startForeignSite();
  const file = path.join(process.env.HOME, "page.html");
  fs.writeFileSync(file, hostilePage);
  try {
    for (const address of [site.url + "top", "data:text/html,<title>x</title>", pathToFileURL(file).href, "about:blank"]) {
      await app.execute("location.href = arguments[0]", [address]);
      await pageStaysOwn(own, address);
    }
    await addFrame(site.url + "frame");
    await pageStaysOwn(own, "frame");
    assert.deepEqual(site.hits, []);
  } finally {
    await app.execute("document.querySelectorAll('iframe').forEach((f) => f.remove())");
    await site.close();
  }
});

test("a page of another origin cannot run a command", async () => {
  const own = await app.execute("return location.href");
  const before = configText();
  const site = await startForeignSite();
  try {
    // The window itself and a frame inside the page both try.
    await app.execute("location.href = arguments[0]", [site.url + "top"]);
    await pageStaysOwn(own, "top");
    await addFrame(site.url + "frame");
    await pageStaysOwn(own, "frame");
    assert.equal(configText(), before);
    assert.equal(site.hits.some((h) => h.startsWith("/answered")), false, site.hits.join(" "));
  } finally {
    await app.execute("document.querySelectorAll('iframe').forEach((f) => f.remove())");
    await site.close();
  }
});

// Reads lines of a child's standard output as they come.
function lines(child) {
  let buffer = "";
  const waiting = [];
  const seen = [];
  child.stdout.on("data", (d) => {
    buffer += d;
    for (let i; (i = buffer.indexOf("\n")) >= 0; ) {
      seen.push(buffer.slice(0, i));
      buffer = buffer.slice(i + 1);
      waiting.splice(0).forEach((w) => w());
    }
  });
  child.on("exit", () => waiting.splice(0).forEach((w) => w()));
  return async (what) => {
    const end = performance.now() + 60000;  // a guard against a hang
    while (!seen.length) {
      if (child.exitCode !== null || performance.now() > end) throw new Error(`no ${what} from the drag source`);
      await new Promise((r) => {
        waiting.push(r);
        setTimeout(r, 200);
      });
    }
    return seen.shift();
  };
}

test("a file dragged onto the window from another program is refused and the page stays", async () => {
  const own = await app.execute("return location.href");
  const before = configText();
  const file = path.join(process.env.HOME, "dropped.html");
  fs.writeFileSync(file, hostilePage);
  await app.execute(
    `window.__drag = [];
     for (const t of ["dragenter", "dragover", "drop"])
       document.addEventListener(t, (e) => window.__drag.push(e.type), true);`,
  );
  // The other program's window beside ours; a real X drag from it onto ours.
  const rect = await app.windowRect();
  const from = { x: rect.x + rect.width + 100, y: rect.y + 100 };
  const to = { x: rect.x + Math.floor(rect.width / 2), y: rect.y + Math.floor(rect.height / 2) };
  const source = startOwned(path.join(root, "build", "window_drag_source"), [
    pathToFileURL(file).href, String(from.x - 100), String(from.y - 100),
  ], { stdout: "pipe" });
  const next = lines(source);
  try {
    assert.equal(await next("ready"), "ready");
    const steps = [];
    for (let i = 1; i <= 10; i++) {
      const x = Math.round(from.x + ((to.x - from.x) * i) / 10);
      const y = Math.round(from.y + ((to.y - from.y) * i) / 10);
      steps.push("mousemove", String(x), String(y), "sleep", "0.05");
    }
    execFileSync("xdotool", [
      "mousemove", String(from.x), String(from.y), "mousedown", "1", "sleep", "0.1",
      ...steps, "mousemove", String(to.x + 2), String(to.y + 2), "sleep", "0.3", "mouseup", "1",
    ]);
    assert.equal(await next("the drag's end"), "refused");
    await pageStaysOwn(own, "drop");
    assert.deepEqual(await app.execute("return window.__drag"), []);
    assert.equal(configText(), before);
  } finally {
    await source.end();
  }
});

test("a drag inside the page still reaches the page", async () => {
  // Two boxes of the page's own; the drag goes from one to the other.
  const [from, to, chrome] = await app.execute(
    `window.__dropped = null;
     const box = (top) => {
       const b = document.createElement("div");
       b.className = "drag-probe";
       b.style.cssText = "position:fixed;left:40px;width:120px;height:80px;z-index:99999;background:#c33;top:" + top + "px";
       document.body.appendChild(b);
       return b;
     };
     const from = box(40), to = box(300);
     from.draggable = true;
     from.addEventListener("dragstart", (e) => e.dataTransfer.setData("text/plain", "crate"));
     to.addEventListener("dragover", (e) => e.preventDefault());
     to.addEventListener("drop", (e) => {
       e.preventDefault();
       window.__dropped = e.dataTransfer.getData("text/plain");
     });
     const centre = (b) => { const r = b.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; };
     return [centre(from), centre(to), window.outerHeight - window.innerHeight];`,
  );
  const rect = await app.windowRect();
  const at = ([x, y]) => [String(Math.round(rect.x + x)), String(Math.round(rect.y + chrome + y))];
  const steps = [];
  for (let i = 1; i <= 10; i++) {
    const p = [from[0] + ((to[0] - from[0]) * i) / 10, from[1] + ((to[1] - from[1]) * i) / 10];
    steps.push("mousemove", ...at(p), "sleep", "0.05");
  }
  try {
    execFileSync("xdotool", ["mousemove", ...at(from), "mousedown", "1", "sleep", "0.1", ...steps, "sleep", "0.3", "mouseup", "1"]);
    await app.waitFor(async () => (await app.execute("return window.__dropped")) === "crate", {
      what: "the drop",
    });
  } finally {
    await app.execute("document.querySelectorAll('.drag-probe').forEach((b) => b.remove())");
  }
});
