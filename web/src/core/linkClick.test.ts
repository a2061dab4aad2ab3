import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { installFakeCore } from "../test/fakeCore";
import "./client";

// Stops jsdom from trying to navigate once the page's own handler has had its say.
let cancelledByPage = false;
const lastListener = (event: Event) => {
  cancelledByPage = event.defaultPrevented;
  event.preventDefault();
};
beforeAll(() => window.addEventListener("click", lastListener));
afterAll(() => window.removeEventListener("click", lastListener));

interface Case {
  name: string;
  href: string | null;
  target?: string;
  click?: MouseEventInit;
  clickInner?: boolean;
  cancelledEarlier?: boolean;
  opens: boolean;
}

const cases: Case[] = [
  { name: "target _blank https", href: "https://example.org/termos", target: "_blank", opens: true },
  { name: "target _blank mailto", href: "mailto:dj@example.org", target: "_blank", opens: true },
  { name: "target _blank tel", href: "tel:+5511999999999", target: "_blank", opens: true },
  { name: "ctrl-click http", href: "http://example.org/", click: { ctrlKey: true }, opens: true },
  { name: "shift-click https", href: "https://example.org/", click: { shiftKey: true }, opens: true },
  { name: "click on an element inside the link", href: "https://example.org/", target: "_blank", clickInner: true, opens: true },
  { name: "plain click without new window", href: "https://example.org/", opens: false },
  { name: "meta key", href: "https://example.org/", target: "_blank", click: { metaKey: true }, opens: false },
  { name: "alt key", href: "https://example.org/", target: "_blank", click: { altKey: true }, opens: false },
  { name: "middle button", href: "https://example.org/", target: "_blank", click: { button: 1 }, opens: false },
  { name: "ftp scheme", href: "ftp://example.org/file", target: "_blank", opens: false },
  { name: "link without address", href: null, target: "_blank", opens: false },
  { name: "already cancelled", href: "https://example.org/", target: "_blank", cancelledEarlier: true, opens: false },
];

describe("links that leave the page", () => {
  it.each(cases)("$name", async ({ href, target, click, clickInner, cancelledEarlier, opens }) => {
    const core = installFakeCore({ "plugin:opener|open_url": () => null });
    const link = document.createElement("a");
    if (href !== null) link.setAttribute("href", href);
    if (target) link.target = target;
    const inner = document.createElement("span");
    inner.textContent = "Termos de uso";
    link.append(inner);
    document.body.append(link);
    if (cancelledEarlier) link.addEventListener("click", (e) => e.preventDefault());

    (clickInner ? inner : link).dispatchEvent(
      new MouseEvent("click", { bubbles: true, cancelable: true, button: 0, ...click }),
    );
    link.remove();
    await Promise.resolve();

    if (opens) {
      expect(core.argsOf("plugin:opener|open_url")).toEqual([{ url: new URL(href!).href }]);
      expect(cancelledByPage).toBe(true);
    } else {
      expect(core.posted).toEqual([]);
      expect(cancelledByPage).toBe(cancelledEarlier === true);
    }
  });
});
