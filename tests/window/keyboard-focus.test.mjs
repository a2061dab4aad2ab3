// The keyboard's place in the real window, for a new user who works it: the
// start-up gate walked by Tab and Enter, each view taking the keyboard from
// the button that led to it; Shift+Tab after a mouse click on a button; the
// results that replace a busy button taking its place; Enter in the link
// fields and the Soulseek password; a refused link's message in sight; Shift+Tab
// back over the Soulseek buttons past the closed advanced settings; a disconnect
// that says so; a saved profile.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { installFakeBrowser, root, startApp, startStandin, testAppBinary } from "./webdriver.mjs";
import { configDir, gateView, openRoute } from "./flows.mjs";
import { holdPort, writeMp3 } from "./fixtures.mjs";
import { clickOn, focused, pressKeysSeen, resizeWindow, tabTo, typeKeys, waitForFocus } from "./keyboard.mjs";

const place = path.join(process.env.HOME, "keyboard-focus");
const music = path.join(place, "Música");
const serato = path.join(place, "_Serato_");
const downloads = path.join(place, "Baixados");
const scenario = path.join(place, "yt-dlp");
let standin;
let portHolder;
let app;

const inPage = (now) => !now.page;

before(async () => {
  fs.rmSync(configDir(), { recursive: true, force: true });
  writeMp3(path.join(music, "House", "x.mp3"));
  fs.mkdirSync(path.join(serato, "Subcrates"), { recursive: true });
  fs.mkdirSync(downloads, { recursive: true });
  fs.mkdirSync(scenario, { recursive: true });
  const metadata = { title: "Faixa de Teste", uploader: "Canal Orvale", abr: 129.9, acodec: "mp4a.40.2" };
  fs.writeFileSync(path.join(scenario, "metadata.stdout"), JSON.stringify(metadata) + "\n");
  fs.writeFileSync(path.join(scenario, "download.stdout"), "[download] 100% of    1.00MiB in 00:00:01 at 1.40MiB/s\n");
  execFileSync(path.join(root, "build", "window_m4a_fixture"), [path.join(scenario, "download.audio"), "2"]);
  installFakeBrowser();
  standin = await startStandin();
  portHolder = await holdPort();
  app = await startApp({ program: testAppBinary, env: { ORVALE_YTDLP_SCENARIO: scenario } });
});
after(async () => {
  if (app) await app.close();
  if (portHolder) await new Promise((r) => portHolder.close(r));
  if (standin) await standin.stop();
});

// Enter on the focused button, then the view that comes after it holds the keyboard.
async function enterThrough(view, next) {
  await pressKeysSeen(app, "Return");
  await app.waitFor(async () => (await gateView(app)) === next, { what: `the view after ${view}` });
  return waitForFocus(app, inPage, `the view after ${view}`);
}

test("the start-up gate walked from the keyboard keeps the keyboard in each view", async () => {
  await app.waitFor(async () => (await gateView(app)) === "login", { what: "the sign-in" });
  await tabTo(app, "Entrar com Spotify");
  await enterThrough("the sign-in", "terms");
  await tabTo(app, "Li e aceito");
  await enterThrough("the terms", "onboarding");
  await tabTo(app, "Começar");
  await pressKeysSeen(app, "Return");
  assert.equal((await waitForFocus(app, inPage, "the profile step")).text, "Seu perfil de DJ");
  await tabTo(app, "Continuar");
  await pressKeysSeen(app, "Return");
  assert.equal((await waitForFocus(app, (now) => now.text === "Sua biblioteca", "the folders step")).tag, "H3");
  await tabTo(app, "Continuar");
  await pressKeysSeen(app, "Return");
  await waitForFocus(app, (now) => now.text === "Integrações", "the Soulseek step");
  await tabTo(app, "Pular por enquanto");
  await pressKeysSeen(app, "Return");
  await app.waitFor(async () => (await gateView(app)) === "ready", { what: "the main layout" });
  const home = await waitForFocus(app, inPage, "the home screen");
  assert.ok(await app.execute("return !!document.activeElement.closest('main')"), JSON.stringify(home));

  const config = (await app.invoke("get_config")).value;
  const saved = await app.invoke("save_config", {
    config: {
      ...config,
      music_library_path: music,
      serato_library_path: serato,
      download_destination_path: downloads,
      slskd_port: portHolder.address().port,
    },
  });
  assert.deepEqual(saved, { ok: true, value: null });
});

test("Shift+Tab goes back from a button clicked with the mouse, after its work too", async () => {
  await openRoute(app, "Sincronização");
  await app.waitForScreen("Sincronizar músicas");
  await clickOn(app, "button", "Preview");
  await app.waitForText("1 faixas em");
  assert.equal((await focused(app)).text, "Preview");
  await pressKeysSeen(app, "shift+Tab");
  const back = await focused(app);
  assert.equal(back.tag, "INPUT", `Shift+Tab stayed on ${JSON.stringify(back)}`);

  await clickOn(app, "button", "Sincronizar com o Serato");
  await app.waitFor(() => app.execute("return !!document.querySelector('.banner-success')"), { what: "the sync" });
  await pressKeysSeen(app, "shift+Tab");
  assert.equal((await focused(app)).text, "Preview");
});

// The whole of `css`'s first element lies within the content area's view.
const inSight = (css) =>
  app.execute(
    `const el = document.querySelector(arguments[0]);
     if (!el) return null;
     const r = el.getBoundingClientRect();
     const area = document.querySelector(".app-content").getBoundingClientRect();
     return r.top >= area.top && r.bottom <= area.bottom;`,
    [css],
  );

test("a link that is not YouTube's, refused from Enter, shows its message in sight", async () => {
  await openRoute(app, "Downloads");
  await app.waitForScreen("Baixar músicas");
  // A window too short for the field and the message below both sections.
  const { width, height } = await app.execute("return { width: window.innerWidth, height: window.innerHeight }");
  await resizeWindow(app, width, 360);
  await tabTo(app, (now) => now.tag === "INPUT");
  assert.ok(await app.execute("return document.activeElement.placeholder?.includes('youtube')"));
  typeKeys("https://vimeo.com/76979871");
  await pressKeysSeen(app, "Return");
  await app.waitForText("O link informado não parece ser um link do YouTube.");
  await app.waitFor(() => inSight(".banner-error"), { what: "the message in sight" });
  // WebKit scrolls the field back into view some frames after it comes back
  // into use: the message stays in sight over the next 30 frames.
  const stayed = await app.executeAsync(
    `const done = arguments[arguments.length - 1];
     const area = document.querySelector(".app-content");
     let frames = 0;
     const look = () => {
       const r = document.querySelector(".banner-error").getBoundingClientRect();
       const box = area.getBoundingClientRect();
       if (r.top < box.top || r.bottom > box.bottom) return done({ frames, top: area.scrollTop });
       if (++frames === 30) return done(true);
       requestAnimationFrame(look);
     };
     requestAnimationFrame(look);`,
  );
  assert.equal(stayed, true, `the message went out of sight: ${JSON.stringify(stayed)}`);
  await app.saveScreenshot("keyboard-focus-youtube-refused", "Baixar músicas");
  await resizeWindow(app, width, height);
  assert.ok(await app.execute("return document.activeElement.placeholder?.includes('youtube')"), "the field keeps the keyboard");
  await pressKeysSeen(app, "ctrl+a", "BackSpace");
  await app.waitFor(() => app.execute("return document.activeElement.value === ''"), { what: "the emptied link field" });
});

test("a YouTube link analysed and downloaded from the keyboard: Enter, then the result holds the keyboard", async () => {
  await openRoute(app, "Downloads");
  await app.waitForScreen("Baixar músicas");
  await tabTo(app, (now) => now.tag === "INPUT");
  await app.waitFor(() => app.execute("return document.activeElement.placeholder?.includes('youtube')"), {
    what: "the YouTube link field",
  });
  typeKeys("https://www.youtube.com/watch?v=orvale00001");
  await pressKeysSeen(app, "Return");
  await app.waitForText("Áudio original: AAC");
  await tabTo(app, "Baixar");
  await pressKeysSeen(app, "Return");
  await app.waitForText(" baixada em ");
  const held = await focused(app);
  assert.ok(!held.page && (await app.execute("return document.activeElement.classList.contains('results-section')")), JSON.stringify(held));
  await app.saveScreenshot("keyboard-focus-youtube-result", "Baixar músicas");
  // The next Tab goes on from the result, to the Spotify link.
  await pressKeysSeen(app, "Tab");
  assert.ok(await app.execute("return document.activeElement.placeholder?.includes('spotify')"));

  typeKeys("https://open.spotify.com/playlist/0StandInPlaylist000004");
  await pressKeysSeen(app, "Return");
  await app.waitForText("4 faixas encontradas — marque as que quer baixar");
  await tabTo(app, "Baixar selecionadas (4)");
  await pressKeysSeen(app, "Return");
  await app.waitFor(() => app.execute("return document.querySelectorAll('table.results-table tbody tr').length === 4"), {
    what: "the batch results",
    timeoutMs: 180000,
  });
  assert.ok(await app.execute("return document.activeElement === document.querySelector('table.results-table').closest('.results-section')"));
});

test("Enter in the Soulseek password connects, and a disconnect says so", async () => {
  await openRoute(app, "Integrações");
  await app.waitForScreen("Integrações");
  await tabTo(app, (now) => now.tag === "INPUT");
  await app.waitFor(() => app.execute("return document.activeElement.placeholder === 'Usuário do Soulseek'"), { what: "the user field" });
  typeKeys("dj_teclado");
  await pressKeysSeen(app, "Tab");
  assert.equal(await app.execute("return document.activeElement.type"), "password");
  typeKeys("segredo");
  await pressKeysSeen(app, "Return");
  // The daemon cannot listen where another program holds the port.
  await app.waitFor(() => app.execute("return [...document.querySelectorAll('.banner-error')].length > 0"), {
    what: "the connect's answer",
    timeoutMs: 120000,
  });
  assert.equal((await app.invoke("get_config")).value.soulseek_username, "dj_teclado");

  await tabTo(app, "Desconectar");
  await pressKeysSeen(app, "Return");
  await app.waitForText("Desconectado.");
  const shown = await app.execute(
    `const b = [...document.querySelectorAll(".banner-success")].find((e) => e.textContent === "Desconectado.");
     return b.previousElementSibling.contains([...document.querySelectorAll("button")].find((x) => x.innerText.trim() === "Desconectar"));`,
  );
  assert.equal(shown, true, "the word sits under the buttons");
  assert.equal((await focused(app)).text, "Desconectar");
  await app.saveScreenshot("keyboard-focus-disconnected", "Integrações");
});

// Shift+Tab from "Desconectar" back to the user field, each press moving the
// keyboard: the closed advanced settings hold fields that cannot take it.
async function shiftTabBackToTheUser() {
  await tabTo(app, "Desconectar");
  const seen = ["Desconectar"];
  for (let i = 0; i < 12; i++) {
    const before = await app.execute("return document.activeElement.outerHTML");
    await pressKeysSeen(app, "shift+Tab");
    const now = await focused(app);
    seen.push(now.text || now.tag);
    assert.equal(now.page, false, seen.join(" ← "));
    assert.notEqual(await app.execute("return document.activeElement.outerHTML"), before, `Shift+Tab stuck: ${seen.join(" ← ")}`);
    if (await app.execute("return document.activeElement.placeholder === 'Usuário do Soulseek'")) return seen;
  }
  throw new Error(`Shift+Tab never reached the user field: ${seen.join(" ← ")}`);
}

test("Shift+Tab goes back over the Soulseek buttons past the closed advanced settings", async () => {
  await openRoute(app, "Integrações");
  await app.waitForScreen("Integrações");
  const seen = await shiftTabBackToTheUser();
  assert.deepEqual(seen.slice(0, 4), ["Desconectar", "Testar conexão", "Conectar", "Configurações avançadas"]);
  // With no user "Conectar" is out of use, and "Testar conexão" goes back to the settings.
  await pressKeysSeen(app, "ctrl+a", "BackSpace");
  await app.waitFor(() => app.execute("return document.activeElement.value === ''"), { what: "the emptied user field" });
  const empty = await shiftTabBackToTheUser();
  assert.deepEqual(empty.slice(0, 3), ["Desconectar", "Testar conexão", "Configurações avançadas"]);
  await app.saveScreenshot("keyboard-focus-shift-tab-integrations", "Integrações");
});

test("a saved profile gives the keyboard back to its button", async () => {
  await openRoute(app, "Perfil");
  await app.waitForScreen("Perfil");
  await tabTo(app, (now) => now.tag === "INPUT");
  await app.waitFor(() => app.execute("return document.activeElement.tagName === 'INPUT'"), { what: "the first field" });
  typeKeys("DJ Teclado");
  await tabTo(app, "Salvar perfil");
  await pressKeysSeen(app, "Return");
  await app.waitForText("Perfil salvo com sucesso.");
  assert.deepEqual(await focused(app), { tag: "BUTTON", role: null, text: "Salvar perfil", page: false });
});
