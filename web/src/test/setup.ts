import { cleanup, configure } from "@testing-library/react";
import { afterEach } from "vitest";

// jsdom has no media playback; screens that hold an audio element still pause
// and unload it when they close.
for (const method of ["play", "pause", "load"] as const) {
  Object.defineProperty(HTMLMediaElement.prototype, method, {
    configurable: true,
    writable: true,
    value: method === "play" ? () => Promise.resolve() : () => {},
  });
}

// jsdom lays nothing out and has no scrolling into view. A box that scrolls
// reads as tall as the window, so a virtualised list draws its first rows;
// rows measure 0 high, so it goes on to draw them all.
Element.prototype.scrollIntoView = function scrollIntoView() {};
window.scrollTo = () => {};
Object.defineProperty(HTMLElement.prototype, "clientHeight", {
  configurable: true,
  get: () => window.innerHeight,
});

// findBy*/waitFor wait for what the test means; a busy machine may need longer
// than the library's one second.
configure({ asyncUtilTimeout: 15_000 });

afterEach(() => {
  cleanup();
  delete window.webkit;
});
