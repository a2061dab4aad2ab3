import { describe, expect, it } from "vitest";
import type { CrateChange } from "../../core/types";
import { change, MUSIC, outline } from "../../test/crateTrees";
import { buildCrateTree } from "./crateTree";

describe("buildCrateTree", () => {
  it.each<[string, CrateChange[], string]>([
    [
      "nests crates by depth, tracks first, keeping the plan order among equals",
      [
        change(["House"], { tracks_after: ["x.mp3"] }),
        change(["House", "Deep"], { tracks_after: ["y.mp3"] }),
        change(["House", "Acid"]),
        change(["Techno"], { tracks_after: ["b.mp3", "a.mp3"] }),
      ],
      "House{x.mp3 Deep{y.mp3} Acid{}} Techno{b.mp3 a.mp3}",
    ],
    [
      "places a sub-crate listed before its parent under that parent",
      [change(["A", "B", "C"]), change(["A", "B"]), change(["A"])],
      "A{B{C{}}}",
    ],
    [
      "shows a crate planned for removal without tracks",
      [change(["House"]), change(["House", "Old"], { kind: "removed", tracks_after: [] })],
      "House{Old{}}",
    ],
    [
      "puts a crate whose parent is not in the plan at the top level",
      [change(["Gone", "Kept"], { tracks_after: ["k.mp3"] }), change(["Techno"])],
      "Techno{} Kept{k.mp3}",
    ],
    [
      "names a crate without recorded folder names after its file name",
      [change([], { file_name: "Lost.crate" })],
      "Lost.crate{}",
    ],
    [
      "marks the crate's reference tracks",
      [
        change(["House"], { tracks_after: ["x.mp3", `${MUSIC}/Techno/t.mp3`], extra_tracks: [`${MUSIC}/Techno/t.mp3`] }),
        change(["Techno"], { tracks_after: ["t.mp3"] }),
      ],
      "House{x.mp3 ~t.mp3} Techno{t.mp3}",
    ],
  ])("%s", (_, changes, expected) => {
    expect(outline(buildCrateTree(changes, MUSIC))).toBe(expected);
  });

  it("records where each node was and gives every node a fresh id", () => {
    const first = buildCrateTree([change(["House", "Deep"], { tracks_after: ["y.mp3"] }), change(["House"])], `${MUSIC}/`);
    const [house] = first;
    const deep = house.children![0];
    expect(house).toMatchObject({ name: "House", isTrack: false, originalPath: `${MUSIC}/House`, crateFileName: "House.crate" });
    expect(deep).toMatchObject({ originalPath: `${MUSIC}/House/Deep`, crateFileName: "House%%Deep.crate" });
    expect(deep.children![0]).toMatchObject({
      name: "y.mp3",
      isTrack: true,
      isReference: false,
      originalPath: `${MUSIC}/House/Deep/y.mp3`,
    });
    expect(deep.children![0].children).toBeUndefined();

    const ids = [house.id, deep.id, deep.children![0].id];
    const again = buildCrateTree([change(["House"])], MUSIC);
    expect(ids.every((id) => /^node-\d+$/.test(id))).toBe(true);
    expect(new Set([...ids, again[0].id]).size).toBe(4);
  });

  it("joins with the backslash of a Windows-style music folder", () => {
    const [crate] = buildCrateTree([change(["House", "Deep"], { tracks_after: ["C:\\m\\House\\Deep\\y.mp3"] })], "C:\\m\\");
    expect(crate.originalPath).toBe("C:\\m\\House\\Deep");
    expect(crate.children![0].name).toBe("y.mp3");
  });
});
