/// <reference types="node" />
import { readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

// Read from disk: the test runner hands stylesheets to tests emptied.
const css = readFileSync(path.join(path.dirname(fileURLToPath(import.meta.url)), "../styles.css"), "utf8");

// Desktop fonts lack some of the signs the screens show, so the page ships
// them in its own font; a sign the font does not cover would render as a box.
const sources = import.meta.glob<string>(["../**/*.{ts,tsx}", "!../**/*.test.{ts,tsx}", "!../test/**"], {
  query: "?raw",
  import: "default",
  eager: true,
});

function coveredCodePoints(): Set<number> {
  const ranges = [...css.matchAll(/unicode-range:([^;]+);/g)].map((m) => m[1]);
  expect(ranges.length).toBeGreaterThan(0);
  const points = new Set<number>();
  for (const range of ranges) {
    for (const part of range.split(",")) points.add(parseInt(part.trim().replace(/^U\+/i, ""), 16));
  }
  return points;
}

describe("symbol font", () => {
  it("covers every sign the screens show and comes first in the font stack", () => {
    const covered = coveredCodePoints();
    const signs = new Set<string>();
    for (const text of Object.values(sources)) {
      for (const ch of text.match(/[^\p{ASCII}\p{L}\p{M}\s]/gu) ?? []) signs.add(ch);
    }
    expect([...signs].sort()).toEqual(expect.arrayContaining(["⏸", "▶", "✓", "…"]));
    expect([...signs].filter((ch) => !covered.has(ch.codePointAt(0)!))).toEqual([]);
    expect(css).toMatch(/:root\s*{[^}]*font-family: "Orvale Symbols",/);
  });
});
