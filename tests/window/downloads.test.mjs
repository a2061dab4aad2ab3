// The downloads screen in the real window, as a new user meets it: no folder
// yet, so the settings first; then a stand-in playlist loaded, one track
// unticked and the rest downloaded in one batch (Soulseek through the slskd
// stand-in, YouTube through the test build's yt-dlp stand-in); then a single
// YouTube link analysed and downloaded.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import {
  configureFileChooser,
  installFakeBrowser,
  root,
  startApp,
  startReleaseHost,
  startStandin,
  testAppBinary,
} from "./webdriver.mjs";
import { chooseFolder, configDir, openRoute, reachReady, readConfig } from "./flows.mjs";

const home = process.env.HOME;
// Typed into the GTK dialog, whose location field completes names: no other
// window test's folder starts like it.
const downloads = path.join(home, "Baixados");
const scenario = path.join(home, "yt-dlp-downloads");
const temp = path.join(home, "tmp-downloads"); // the program's temporary folder
const playlist = "https://open.spotify.com/playlist/0StandInPlaylist000004";
const youtubeLink = "https://www.youtube.com/watch?v=orvale00002";
let standin;
let releaseHost;
let app;

// What the stand-in yt-dlp answers for one link or search, its audio playing
// `seconds`; anything else finds nothing, as a YouTube search without results does.
function teachYtDlp(query, metadata, seconds = 2) {
  const dir = path.join(scenario, "by-query", query.replaceAll("/", "%2F"));
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, "metadata.stdout"), JSON.stringify(metadata) + "\n");
  fs.writeFileSync(
    path.join(dir, "download.stdout"),
    ["[download]   0.0% of 1.00MiB", "[download]  50.0% of 1.00MiB", "[download] 100% of 1.00MiB"].join("\n") + "\n",
  );
  execFileSync(path.join(root, "build", "window_m4a_fixture"), [path.join(dir, "download.audio"), String(seconds)]);
}

// The window is small: brings the end of an element into sight for a screenshot.
const scrollToEnd = (css) =>
  app.execute("document.querySelector(arguments[0]).scrollIntoView({ block: 'end' })", [css]);

const checklist = () =>
  app.execute("return [...document.querySelectorAll('ul.track-checklist li')].map((li) => li.innerText.trim())");

const resultRows = () =>
  app.execute(
    "return [...document.querySelectorAll('table.results-table tbody tr')].map((tr) => [...tr.cells].map((c) => c.innerText))",
  );

before(async () => {
  fs.rmSync(configDir(), { recursive: true, force: true });
  for (const dir of [downloads, scenario, temp]) fs.mkdirSync(dir, { recursive: true });
  // As long as the track (5:05): audio far shorter is not the track.
  teachYtDlp(
    "ytsearch1:Vila Neon, Coro Sul Sem Fim",
    { title: "Sem Fim (Clipe Oficial)", uploader: "Vila Neon TV", abr: 129.6, acodec: "mp4a.40.2" },
    305,
  );
  teachYtDlp(youtubeLink, { title: "Faixa de Teste", uploader: "Canal Orvale", abr: 129.9, acodec: "mp4a.40.2" });
  installFakeBrowser();
  configureFileChooser();
  standin = await startStandin();
  releaseHost = await startReleaseHost();
  app = await startApp({ program: testAppBinary, env: { ORVALE_YTDLP_SCENARIO: scenario, TMPDIR: temp } });
  await reachReady(app);
});
after(async () => {
  // The keyring outlives this file: the stored Soulseek password goes with the daemon.
  if (app) await app.invoke("disconnect_soulseek");
  if (app) await app.close();
  if (releaseHost) await releaseHost.stop();
  if (standin) await standin.stop();
});

test("a playlist: choose the folder, untick a track, download the rest in one batch", async () => {
  // Soulseek first, so the batch can find tracks there.
  await openRoute(app, "Integrações");
  await app.typeIntoField("Usuário do Soulseek", "dj_teste");
  await app.typeIntoField("Senha do Soulseek", "senha-do-teste-2");
  await app.clickButton("Conectar");
  await app.waitForText("Conectado à rede Soulseek.");

  await openRoute(app, "Downloads");
  await app.waitForScreen("Baixar músicas");
  await app.waitForText("Configure a pasta de destino dos downloads antes de continuar.");
  await app.clickButton("Ir para Configurações");
  await app.waitForScreen("Configurações");
  await chooseFolder(app, "Pasta de destino dos downloads", "Selecionar pasta de destino dos downloads", downloads);
  await app.waitFor(() => readConfig().download_destination_path === downloads, { what: "the saved folder" });

  await openRoute(app, "Downloads");
  await app.waitForScreen("Baixar músicas");
  await app.waitForText(downloads);
  await app.typeIntoField("Link do Spotify", playlist);
  await app.clickButton("Carregar");
  await app.waitForText("4 faixas encontradas — marque as que quer baixar");
  assert.deepEqual(await checklist(), [
    "Noite em Lisboa — Maré Alta (3:34)",
    "Luz da Cidade — Vila Neon (3:07)",
    "Sem Fim — Vila Neon, Coro Sul (5:05)",
    "Batida do Porto — Maré Alta, DJ Farol (3:19)",
  ]);
  await scrollToEnd("ul.track-checklist + button");
  await app.saveScreenshot("downloads-spotify-list", "Baixar músicas");

  await app.clickCss("ul.track-checklist li:nth-child(2) input[type=checkbox]");
  await app.clickButton("Baixar selecionadas (3)");

  // The bar follows the finished tracks until the results arrive.
  const seen = [];
  await app.waitFor(
    async () => {
      const state = await app.execute(
        `const bar = document.querySelector('.progress-section progress');
         const line = document.querySelector('.progress-section p');
         return { bar: bar && [bar.value, bar.max], line: line && line.innerText,
                  done: !!document.querySelector('table.results-table') };`,
      );
      if (state.bar && seen.at(-1)?.line !== state.line) seen.push(state);
      return state.done;
    },
    { what: "the batch results", timeoutMs: 180000, intervalMs: 50 },
  );
  assert.deepEqual(seen[0], { bar: [0, 3], line: "0 de 3", done: false });
  const values = seen.map((s) => s.bar[0]);
  assert.deepEqual(values, [...values].sort((a, b) => a - b), JSON.stringify(seen));
  assert.ok(values.some((v) => v === 1 || v === 2), JSON.stringify(seen));
  for (const s of seen.slice(1)) assert.match(s.line, /^[12] de 3 — (Noite em Lisboa|Sem Fim|Batida do Porto)$/);

  assert.deepEqual(await resultRows(), [
    ["Noite em Lisboa", "Maré Alta", "Soulseek", "FLAC (sem perdas)", "Concluído."],
    [
      "Sem Fim",
      "Vila Neon, Coro Sul",
      "YouTube",
      "MP3 192kbps",
      "Concluído (não encontrada no Soulseek; baixada do YouTube).",
    ],
    // Found, and its transfer failed: no "não encontrada".
    ["Batida do Porto", "Maré Alta, DJ Farol", "—", "—", "Encontrada no Soulseek, mas o download no Soulseek falhou."],
  ]);
  assert.equal(await app.execute("return document.querySelector('ul.track-checklist')"), null);
  await scrollToEnd("table.results-table");
  await app.saveScreenshot("downloads-spotify-results", "Baixar músicas");

  // Two MP3s, and nothing of the unticked track; no work folder left behind.
  const files = fs.readdirSync(downloads).sort();
  assert.deepEqual(files, ["Maré Alta - Noite em Lisboa.mp3", "Vila Neon, Coro Sul - Sem Fim.mp3"]);
  for (const file of files) {
    assert.equal(fs.readFileSync(path.join(downloads, file)).subarray(0, 3).toString(), "ID3", file);
  }
  assert.deepEqual(fs.readdirSync(temp).filter((name) => name.startsWith("orvale-")), []);
});

test("a YouTube link: analyse it, then download it", async () => {
  await app.waitForScreen("Baixar músicas");
  await app.typeIntoField("Link do YouTube", `  ${youtubeLink} `);
  await app.clickButton("Analisar");
  await app.waitForText(
    "Áudio original: AAC ~130kbps. Será gravado em MP3 192kbps — bitrate escolhido para não desperdiçar espaço acima da qualidade real da fonte.",
  );
  await app.clickButton("Baixar");

  const file = path.join(downloads, "Canal Orvale - Faixa de Teste.mp3");
  await app.waitForText(`"Faixa de Teste" — Canal Orvale baixada em ${file} (MP3 192kbps).`);
  await app.saveScreenshot("downloads-youtube-result", "Baixar músicas");
  assert.equal(fs.readFileSync(file).subarray(0, 3).toString(), "ID3");
  assert.deepEqual(fs.readdirSync(temp).filter((name) => name.startsWith("orvale-")), []);
});
