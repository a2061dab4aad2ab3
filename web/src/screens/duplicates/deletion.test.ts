import { describe, expect, it } from "vitest";
import type { DeleteOutcome, DuplicateGroup, DuplicatesScanResult } from "../../core/types";
import { refusedMessage, trimDeleted } from "./deletion";

function group(name: string, count: number): DuplicateGroup {
  const tracks = Array.from({ length: count }, (_, i) => ({
    path: `/m/${name}${i + 1}.mp3`,
    artist: name,
    title: name,
    album: null,
    duration_secs: 200,
    file_size: 4_000_000,
  }));
  return { artist: name, title: name, tracks };
}

const scan = (...groups: DuplicateGroup[]): DuplicatesScanResult => ({
  groups,
  total_scanned: 12,
  untagged_count: 3,
});
const gone = (path: string): DeleteOutcome => ({ path, deleted: true, error: null });
const refused = (path: string, error: string): DeleteOutcome => ({ path, deleted: false, error });

describe("trimming after a deletion", () => {
  it.each<[string, DuplicatesScanResult, DeleteOutcome[], Record<string, number>]>([
    ["one of two drops the group", scan(group("a", 2), group("b", 3)), [gone("/m/a1.mp3")], { b: 3 }],
    [
      "three of four leave one, which is dropped",
      scan(group("a", 4)),
      [gone("/m/a1.mp3"), gone("/m/a2.mp3"), gone("/m/a4.mp3")],
      {},
    ],
    ["one of three keeps the group with two", scan(group("a", 3)), [gone("/m/a2.mp3")], { a: 2 }],
    [
      "a refused file stays in its group",
      scan(group("a", 2), group("b", 2)),
      [gone("/m/b1.mp3"), refused("/m/a1.mp3", "Permission denied")],
      { a: 2 },
    ],
  ])("%s", (_, before, outcomes, sizes) => {
    const after = trimDeleted(before, outcomes);
    expect(Object.fromEntries(after.groups.map((g) => [g.artist, g.tracks.length]))).toEqual(sizes);
    expect(after.total_scanned).toBe(12);
    expect(after.untagged_count).toBe(3);
  });

  it("keeps the remaining tracks in their order", () => {
    const after = trimDeleted(scan(group("a", 4)), [gone("/m/a2.mp3")]);
    expect(after.groups[0].tracks.map((t) => t.path)).toEqual(["/m/a1.mp3", "/m/a3.mp3", "/m/a4.mp3"]);
  });
});

describe("refusedMessage", () => {
  it("counts the refused files and joins their texts", () => {
    expect(refusedMessage([gone("/a"), refused("/b", "x"), refused("/c", "y")])).toBe(
      "Não foi possível excluir 2 arquivo(s): x; y",
    );
    expect(refusedMessage([gone("/a")])).toBeNull();
  });
});
