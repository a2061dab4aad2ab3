// The real keyboard and mouse on the window, through the X server, as a user
// has them: keys go to the window that has the focus, clicks land where the
// pointer is.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";

function mainWindow() {
  const [win] = execFileSync("xdotool", ["search", "--onlyvisible", "--name", "^Orvale$"], { encoding: "utf8" })
    .trim()
    .split("\n");
  return win;
}

// Keys by their X names ("Tab", "shift+Tab", "Return", "End"), pressed in turn.
export function pressKeys(...keys) {
  const win = mainWindow();
  execFileSync("xdotool", ["windowfocus", "--sync", win], { stdio: "pipe" });
  execFileSync("xdotool", ["key", "--delay", "60", ...keys], { stdio: "pipe" });
}

// Presses the keys and waits until the page has seen the last one let go,
// which comes after what its press did (a Tab's move of the focus).
export async function pressKeysSeen(app, ...keys) {
  await app.execute(
    `window.__keyUps = window.__keyUps ?? 0;
     if (!window.__keyUpCounter) {
       window.__keyUpCounter = () => window.__keyUps++;
       document.addEventListener("keyup", window.__keyUpCounter, true);
     }
     window.__keyUpsBefore = window.__keyUps;`,
  );
  pressKeys(...keys);
  await app.waitFor(() => app.execute("return window.__keyUps >= window.__keyUpsBefore + arguments[0]", [keys.length]), {
    what: `the page to see ${keys.join(" ")}`,
  });
}

// The window's size, as the user drags it; answers once the page has the new height.
export async function resizeWindow(app, width, height) {
  execFileSync("xdotool", ["windowsize", "--sync", mainWindow(), String(width), String(height)], { stdio: "pipe" });
  await app.waitFor(() => app.execute("return window.innerHeight === arguments[0]", [height]), {
    what: `the window ${width}×${height}`,
  });
}

// Text typed on the keyboard into whatever holds the focus.
export function typeKeys(text) {
  const win = mainWindow();
  execFileSync("xdotool", ["windowfocus", "--sync", win], { stdio: "pipe" });
  execFileSync("xdotool", ["type", "--delay", "40", text], { stdio: "pipe" });
}

// A mouse click on the first element of `css` whose text is `text` (any
// element of `css` when `text` is null), at its middle on the X screen.
export async function clickOn(app, css, text = null) {
  const win = mainWindow();
  const geometry = Object.fromEntries(
    execFileSync("xdotool", ["getwindowgeometry", "--shell", win], { encoding: "utf8" })
      .trim()
      .split("\n")
      .map((line) => line.split("=")),
  );
  const box = await app.waitFor(
    () =>
      app.execute(
        `const [css, text] = arguments;
         const el = [...document.querySelectorAll(css)].find((e) => text === null || e.textContent.trim() === text);
         if (!el) return null;
         el.scrollIntoView({ block: "nearest" });
         const r = el.getBoundingClientRect();
         return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`,
        [css, text],
      ),
    { what: `${css} ${text ?? ""}` },
  );
  const x = Math.round(Number(geometry.X) + box.x);
  const y = Math.round(Number(geometry.Y) + box.y);
  execFileSync("xdotool", ["mousemove", "--sync", String(x), String(y), "click", "1"], { stdio: "pipe" });
}

// What holds the keyboard: its tag, role, label or text, and whether it is the page itself.
export function focused(app) {
  return app.execute(`
    const el = document.activeElement;
    const text = (el.getAttribute("aria-label") || el.innerText || el.value || "").trim().replace(/\\s*\\n\\s*/g, " ");
    return { tag: el.tagName, role: el.getAttribute("role"), text, page: el === document.body || el === null };`);
}

// Waits until the keyboard is on an element `match` accepts.
export async function waitForFocus(app, match, what) {
  return app.waitFor(async () => {
    const now = await focused(app);
    return match(now) ? now : null;
  }, { what: `the focus on ${what}` });
}

// Presses Tab (or Shift+Tab) until the focus reaches the control whose text
// is `text` (or that `text` accepts, when a function), never letting it fall
// to the page on the way.
export async function tabTo(app, text, { back = false, most = 25 } = {}) {
  const seen = [];
  const reached = typeof text === "function" ? text : (now) => now.text === text;
  for (let i = 0; i < most; i++) {
    const now = await focused(app);
    if (reached(now)) return now;
    seen.push(now.text || now.tag);
    assert.equal(now.page, false, `the focus fell to the page on the way to ${text}: ${seen.join(" → ")}`);
    await pressKeysSeen(app, back ? "shift+Tab" : "Tab");
  }
  throw new Error(`Tab never reached ${text}: ${seen.join(" → ")}`);
}
