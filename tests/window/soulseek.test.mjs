// The Soulseek connection on the integrations screen, as a new user makes it:
// the slskd stand-in is installed from the release host stand-in, started and
// logged in; the connection is tested; disconnecting ends the daemon; a
// daemon that was killed shows as not connected; a connect from Enter in the
// password field leaves the keyboard on its outcome, ringed; and a daemon
// still running when the window closes does not outlive the program.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { installFakeBrowser, startApp, startReleaseHost, startStandin } from "./webdriver.mjs";
import { configDir, openRoute, reachReady, readConfig } from "./flows.mjs";
import { running } from "./processes.mjs";
import { focused, pressKeysSeen, tabTo, typeKeys, waitForFocus } from "./keyboard.mjs";

const password = "senha-do-teste-1";
let standin;
let releaseHost;
let app;

const slskdBinary = () => path.join(configDir(), "bin", "slskd");

// The pids of the installed slskd the test's own program started.
const daemonPids = () => running(app.driver.tree(), slskdBinary());

const listItems = (app) =>
  app.execute("return [...document.querySelectorAll('ul.track-checklist li')].map((li) => li.innerText)");

async function connect(app) {
  await app.typeIntoField("Usuário do Soulseek", "dj_teste");
  await app.typeIntoField("Senha do Soulseek", password);
  await app.clickButton("Conectar");
  await app.waitForText("Conectado à rede Soulseek.");
  await app.waitFor(async () => (await app.bodyText()).includes("Configurada ✓"), { what: "the stored password" });
}

before(async () => {
  fs.rmSync(configDir(), { recursive: true, force: true });
  installFakeBrowser();
  standin = await startStandin();
  releaseHost = await startReleaseHost();
  app = await startApp();
  await reachReady(app);
  await openRoute(app, "Integrações");
  await app.waitForText("Soulseek (slskd)");
});
after(async () => {
  if (app) await app.close();
  if (releaseHost) await releaseHost.stop();
  if (standin) await standin.stop();
});

test("connect installs slskd, lists every phase and shows the connected state", async () => {
  await connect(app);
  const items = await listItems(app);
  assert.deepEqual(items, [
    "✓ Verificando instalação do slskd",
    "✓ Baixando o slskd",
    "✓ Instalando o slskd",
    "✓ Criando configuração",
    "✓ Iniciando serviço",
    "✓ Conectando à rede Soulseek",
    "✓ Conectado à rede Soulseek.",
  ]);
  await app.execute(
    "const list = document.querySelector('ul.track-checklist'); list.scrollTop = list.scrollHeight; list.scrollIntoView({ block: 'end' });",
  );
  await app.saveScreenshot("integrations-soulseek-connected");

  assert.equal(fs.statSync(slskdBinary()).mode & 0o777, 0o755);
  assert.equal(readConfig().soulseek_username, "dj_teste");
  const [pid] = daemonPids();
  assert.ok(pid, "the daemon runs");
  const cmdline = fs.readFileSync(`/proc/${pid}/cmdline`, "utf8");
  assert.ok(!cmdline.includes(password), "no password on the command line");
});

test("test connection reports an active connection", async () => {
  await app.clickButton("Testar conexão");
  await app.waitForText("Conexão com o Soulseek está ativa.");
});

test("disconnect ends the daemon and asks for the password again", async () => {
  const pids = daemonPids();
  assert.equal(pids.length, 1);
  await app.clickButton("Desconectar");
  await app.waitFor(async () => (await app.find("xpath", "//input[@type='password']")).length === 1, {
    what: "the password field",
  });
  assert.equal((await app.bodyText()).includes("Conexão com o Soulseek está ativa."), false);
  assert.deepEqual(daemonPids(), []);
  await app.saveScreenshot("integrations-soulseek-disconnected");
});

test("a daemon that has ended shows as not connected", async () => {
  await connect(app);
  const [pid] = daemonPids();
  assert.ok(pid, "the daemon runs");
  process.kill(pid, "SIGKILL");
  await app.waitFor(async () => !fs.existsSync(`/proc/${pid}`), { what: "the daemon's end" });
  await app.clickButton("Testar conexão");
  await app.waitForText("O slskd ainda não foi conectado.");
  assert.equal((await app.bodyText()).includes("Conexão com o Soulseek está ativa."), false);
  await app.saveScreenshot("integrations-soulseek-daemon-ended");
  // As the next user finds it: disconnected, the password asked for again.
  await app.clickButton("Desconectar");
  await app.waitFor(async () => (await app.find("xpath", "//input[@type='password']")).length === 1, {
    what: "the password field",
  });
});

test("a connect from Enter in the password field leaves the keyboard on its outcome, ringed", async () => {
  // From "Desconectar" back to the empty password field, by keyboard.
  await tabTo(app, (now) => now.tag === "INPUT" && now.text === "", { back: true });
  assert.equal(await app.execute("return document.activeElement.type"), "password");
  typeKeys(password);
  await pressKeysSeen(app, "Return");
  await app.waitForText("Conectado à rede Soulseek.");
  await app.waitFor(async () => (await app.bodyText()).includes("Configurada ✓"), { what: "the stored password" });
  // The field went with the stored password; the outcome holds the keyboard in its place.
  await waitForFocus(app, (now) => !now.page, "the connect's outcome");
  const held = await app.execute(`
    const el = document.activeElement;
    return { outcome: el.classList.contains("connect-outcome"), ringed: el.matches(":focus-visible"),
             outline: getComputedStyle(el).outlineStyle,
             says: el.innerText.includes("Conectado à rede Soulseek.") };`);
  assert.deepEqual(held, { outcome: true, ringed: true, outline: "solid", says: true });
  await app.saveScreenshot("integrations-soulseek-connected-from-enter", "Integrações");
  // The next Shift+Tab goes back from there, to the buttons above it.
  await pressKeysSeen(app, "shift+Tab");
  assert.equal((await focused(app)).text, "Desconectar");
  await pressKeysSeen(app, "Return");
  await app.waitFor(async () => (await app.find("xpath", "//input[@type='password']")).length === 1, {
    what: "the password field",
  });
});

test("closing the window ends a running daemon", async () => {
  await connect(app);
  const items = await listItems(app);
  assert.equal(items.length, 5, "installed already: five phases");
  const [pid] = daemonPids();
  assert.ok(pid);
  await app.closeWindow();
  await new Promise((resolve, reject) => {
    const end = performance.now() + 60000;  // a guard against a hang
    const tick = () => {
      if (!fs.existsSync(`/proc/${pid}`)) return resolve();
      if (performance.now() > end) return reject(new Error(`slskd (pid ${pid}) outlived the window`));
      setTimeout(tick, 100);
    };
    tick();
  });
});
