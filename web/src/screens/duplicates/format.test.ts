import { describe, expect, it } from "vitest";
import { formatDuration, formatFileSize } from "./format";

describe("formatFileSize", () => {
  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    [1048575, "1024.0 KB"],
    [1048576, "1.0 MB"],
    [5 * 1024 * 1024 + 52429, "5.1 MB"],
    [1073741824, "1.0 GB"],
    [2 ** 40, "1024.0 GB"],
  ])("%d bytes read %s", (bytes, text) => {
    expect(formatFileSize(bytes)).toBe(text);
  });
});

describe("formatDuration", () => {
  it.each([
    [null, "--:--"],
    [undefined, "--:--"],
    [Number.NaN, "--:--"],
    [Number.POSITIVE_INFINITY, "--:--"],
    [0, "0:00"],
    [59, "0:59"],
    [3725, "62:05"],
    [61.9, "1:01"],
  ])("%s seconds read %s", (seconds, text) => {
    expect(formatDuration(seconds)).toBe(text);
  });
});
