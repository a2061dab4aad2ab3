// A new user against the stand-in service: sign-in in the (fake) browser,
// terms, onboarding saved, then the sidebar.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import { installFakeBrowser, startApp, startStandin } from "./webdriver.mjs";
import { configDir, gateView, openRoute, reachReady, readConfig } from "./flows.mjs";

let standin;
let app;

before(async () => {
  fs.rmSync(configDir(), { recursive: true, force: true });
  installFakeBrowser();
  standin = await startStandin();
  app = await startApp();
});
after(async () => {
  if (app) await app.close();
  if (standin) await standin.stop();
});

test("a new user signs in, accepts the terms and finishes the onboarding", async () => {
  assert.equal(await app.waitFor(() => gateView(app), { what: "the login screen" }), "login");
  await reachReady(app, { screenshots: true });
  const config = readConfig();
  assert.equal(config.onboarding_completed, true);
  assert.equal(typeof config.installation_id, "string");
  await app.saveScreenshot("ready");
});

test("the sidebar navigates between the screens", async () => {
  for (const label of ["Sincronização", "Duplicados", "Configurações", "Início"]) {
    await openRoute(app, label);
  }
  const labels = await app.execute(
    "return [...document.querySelectorAll('.app-sidebar-link')].map((b) => b.innerText.trim())",
  );
  assert.deepEqual(labels, [
    "Início", "Biblioteca", "Crates", "Downloads", "Pesquisa", "Sincronização", "Duplicados",
    "Integrações", "Perfil", "Configurações",
  ]);
});
