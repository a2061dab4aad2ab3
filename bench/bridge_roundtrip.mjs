// Measures, in the real window: the time from start to the first page load,
// and the round trip of a command through the bridge (1,000 calls).
// Run under tools/with-session.sh --x11 node bench/bridge_roundtrip.mjs
import { startApp } from "../tests/window/webdriver.mjs";

const t0 = performance.now();
const app = await startApp();
const loadedAfter = performance.now() - t0;
const navStart = await app.execute(
  "const n = performance.getEntriesByType('navigation')[0]; return n ? n.loadEventEnd : null",
);
const samples = await app.executeAsync(`
  const done = arguments[arguments.length - 1];
  (async () => {
    const out = [];
    for (let i = 0; i < 1000; i++) {
      const t = performance.now();
      JSON.parse(await window.webkit.messageHandlers.orvale.postMessage({ cmd: "get_config", args: {} }));
      out.push(performance.now() - t);
    }
    done(out);
  })();`);
await app.close();
samples.sort((a, b) => a - b);
const q = (p) => samples[Math.min(samples.length - 1, Math.floor(p * samples.length))];
console.log(JSON.stringify({
  start_to_page_loaded_ms: Math.round(loadedAfter),
  page_load_event_end_ms: navStart === null ? null : Math.round(navStart),
  roundtrip_get_config_ms: {
    median: +q(0.5).toFixed(3),
    p99: +q(0.99).toFixed(3),
    mean: +(samples.reduce((a, b) => a + b, 0) / samples.length).toFixed(3),
    calls: samples.length,
  },
}, null, 2));
