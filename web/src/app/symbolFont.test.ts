import { readdirSync, readFileSync, statSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

// Desktop fonts lack some of the signs the screens show, so the page ships
// them in its own font; a sign the font does not cover would render as a box.
const src = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");

function sourceFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const file = path.join(dir, name);
    if (statSync(file).isDirectory()) return sourceFiles(file);
    return /\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name) ? [file] : [];
  });
}

function coveredCodePoints(css: string): Set<number> {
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
    const css = readFileSync(path.join(src, "styles.css"), "utf8");
    const covered = coveredCodePoints(css);
    const signs = new Set<string>();
    for (const file of sourceFiles(src)) {
      for (const ch of readFileSync(file, "utf8").match(/[^\p{ASCII}\p{L}\p{M}\s]/gu) ?? []) signs.add(ch);
    }
    expect(signs.size).toBeGreaterThan(0);
    const missing = [...signs].filter((ch) => !covered.has(ch.codePointAt(0)!));
    expect(missing).toEqual([]);
    expect(css).toMatch(/:root\s*{[^}]*font-family: "Orvale Symbols",/);
  });
});
