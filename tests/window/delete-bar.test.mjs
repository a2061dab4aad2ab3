// The duplicates delete bar, stuck to the foot of a long list, shows its new
// label on the screen after a delete made with the mouse. WebKit's own
// screenshots paint the page afresh, so what the window really shows is read
// from the X server's framebuffer: a virtual X server of this file's own that
// keeps its screen in a file.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import { root } from "./webdriver.mjs";
import { chooseDuplicatesFolder, configDir, startReadyApp, stopReadyApp } from "./flows.mjs";
import { writeMp3 } from "./fixtures.mjs";
import { startOwned } from "./processes.mjs";

const place = path.join(process.env.HOME, "delete-bar");
const dupes = path.join(place, "Cópias");
let screenDir;
let xserver;
let standin;
let app;

// Starts Xvfb on a display it picks itself, its screen kept in `dir`.
async function startXServer(dir) {
  const server = startOwned("Xvfb", ["-displayfd", "1", "-screen", "0", "1280x1024x24", "-fbdir", dir], {
    stdout: "pipe",
  });
  let out = "";
  const display = await new Promise((resolve, reject) => {
    server.stdout.on("data", (d) => {
      out += d;
      if (out.includes("\n")) resolve(`:${out.trim()}`);
    });
    server.once("exit", () => reject(new Error("Xvfb ended before it listened")));
  });
  return { display, stop: () => server.end() };
}

// The screen's pixels in the rectangle, from the XWD file Xvfb keeps.
function screenPixels({ x, y, width, height }) {
  const file = fs.readFileSync(path.join(screenDir, "Xvfb_screen0"));
  const header = (i) => file.readUInt32BE(i * 4);
  const data = header(0) + header(19) * 12;
  const rowBytes = header(12);
  const bytes = header(11) / 8;
  const rows = [];
  for (let j = y; j < y + height; j++) {
    const start = data + j * rowBytes + x * bytes;
    rows.push(file.subarray(start, start + width * bytes).toString("hex"));
  }
  return rows;
}

// Pixels where some colour channel differs by more than a quarter of its range.
function strongDifferences(a, b) {
  let count = 0;
  a.forEach((hex, j) => {
    const x = Buffer.from(hex, "hex");
    const y = Buffer.from(b[j], "hex");
    for (let i = 0; i < x.length; i += 4) {
      if ([0, 1, 2].some((c) => Math.abs(x[i + c] - y[i + c]) > 64)) count++;
    }
  });
  return count;
}

// The rows of screenPixels as a PNG in artifacts/screenshots/.
function savePng(name, { width, height }, rows) {
  const raw = Buffer.alloc(height * (1 + width * 3));
  rows.forEach((hex, j) => {
    const row = Buffer.from(hex, "hex");
    for (let i = 0; i < width; i++) {
      // Xvfb keeps 32-bit pixels as blue, green, red, unused.
      raw[j * (1 + width * 3) + 1 + i * 3] = row[i * 4 + 2];
      raw[j * (1 + width * 3) + 2 + i * 3] = row[i * 4 + 1];
      raw[j * (1 + width * 3) + 3 + i * 3] = row[i * 4];
    }
  });
  const chunk = (type, data) => {
    const out = Buffer.alloc(12 + data.length);
    out.writeUInt32BE(data.length, 0);
    out.write(type, 4, "latin1");
    data.copy(out, 8);
    out.writeUInt32BE(zlib.crc32(Buffer.concat([Buffer.from(type, "latin1"), data])), 8 + data.length);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const dir = path.join(root, "artifacts", "screenshots");
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(
    path.join(dir, `${name}.png`),
    Buffer.concat([Buffer.from("89504e470d0a1a0a", "hex"), chunk("IHDR", header), chunk("IDAT", zlib.deflateSync(raw)), chunk("IEND", Buffer.alloc(0))]),
  );
}

const frames = () =>
  app.executeAsync("const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));");

// The framebuffer lags the page's frames: the bar as the screen shows it once
// two reads a frame apart agree, and no longer as `before` when given.
function settledPixels(bar, before = null) {
  return app.waitFor(
    async () => {
      const first = screenPixels(bar);
      await frames();
      const second = screenPixels(bar);
      if (strongDifferences(first, second) !== 0) return null;
      if (before && strongDifferences(second, before) === 0) return null;
      return second;
    },
    { what: "the bar on the screen to settle" },
  );
}

before(async () => {
  fs.rmSync(configDir(), { recursive: true, force: true });
  fs.rmSync(place, { recursive: true, force: true });
  for (let i = 0; i < 8; i++) {
    for (const [folder, name] of [["um", `faixa ${i}.mp3`], ["dois", `faixa ${i} (cópia).mp3`]]) {
      writeMp3(path.join(dupes, folder, name), { artist: "Artista", title: `Canção ${i}` });
    }
  }
  screenDir = fs.mkdtempSync(path.join(place, "..", "delete-bar-screen-"));
  xserver = await startXServer(screenDir);
  // The dialogs and the mouse are driven on this X server too.
  process.env.DISPLAY = xserver.display;
  ({ app, standin } = await startReadyApp());
});
after(async () => {
  await stopReadyApp({ app, standin });
  if (xserver) await xserver.stop();
});

test("after a mouse delete the stuck bar shows its new label whole", async () => {
  await chooseDuplicatesFolder(app, dupes);
  await app.clickButton("Buscar duplicadas");
  await app.waitForText("Artista — Canção 7");
  await app.execute("document.querySelector('.app-content').scrollTop = 0");
  const [first] = await app.find("css selector", "input[type=checkbox][aria-labelledby]");
  await app.request("POST", `/element/${first}/click`, {});
  await app.waitForText("Excluir selecionadas (1) para a lixeira");

  // The window sits at the screen's origin: there is no window manager.
  const bar = await app.execute(
    `const r = document.querySelector(".sticky-actions").getBoundingClientRect();
     const b = document.querySelector(".sticky-actions button").getBoundingClientRect();
     return { x: Math.floor(r.left), y: Math.floor(r.top), width: Math.floor(r.width), height: Math.floor(r.height),
              button: { x: Math.round(b.left + 20), y: Math.round(b.top + b.height / 2) }, stuck: r.bottom <= innerHeight + 1 };`,
  );
  assert.equal(bar.stuck, true, "the bar sits at the foot of the window");
  execFileSync("xdotool", ["mousemove", String(bar.button.x), String(bar.button.y), "click", "1"]);
  await app.waitForText("Excluir selecionadas (0) para a lixeira");
  // The pointer leaves the window, so the bar is read without it.
  execFileSync("xdotool", ["mousemove", "1200", "1000"]);
  const shown = await settledPixels(bar);

  // The bar hidden and shown again is painted whole: that is what it should show.
  await app.execute("document.querySelector('.sticky-actions').style.visibility = 'hidden'");
  const hidden = await settledPixels(bar, shown);
  await app.execute("document.querySelector('.sticky-actions').style.visibility = ''");
  const painted = await settledPixels(bar, hidden);
  savePng("delete-bar-shown", bar, shown);
  savePng("delete-bar-painted", bar, painted);
  // Edges may be smoothed a shade apart; a label left drawn is text on the button's colour.
  const stale = strongDifferences(shown, painted);
  assert.equal(stale, 0, `${stale} pixels of the bar showed something else than its label`);
});
