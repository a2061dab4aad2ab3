import { cleanup } from "@testing-library/react";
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

// jsdom lays nothing out and has no scrolling into view.
Element.prototype.scrollIntoView = function scrollIntoView() {};

afterEach(() => {
  cleanup();
  delete window.webkit;
});
