import { describe, expect, it } from "vitest";
import { change, idAt, MUSIC, outline } from "../../test/crateTrees";
import { buildCrateTree } from "./crateTree";
import { dropRefused } from "./dropRules";
import { moveNodes, pendingEditCount, renameNode, type TreeEdits } from "./treeEdits";
import { locateNode } from "./treeWalk";

function fresh(): TreeEdits {
  const tree = buildCrateTree(
    [
      change(["House"], { tracks_after: ["x.mp3"] }),
      change(["House", "Deep"], { tracks_after: ["y.mp3"] }),
      change(["House", "Acid"]),
      change(["Techno"], { tracks_after: ["t.mp3"] }),
      change(["Disco"]),
    ],
    MUSIC,
  );
  return { tree, changed: [], pending: [] };
}

describe("renameNode", () => {
  it("changes only the name and counts every rename once per node", () => {
    const start = fresh();
    const deep = idAt(start.tree, "House/Deep");
    const track = idAt(start.tree, "House/Deep/y.mp3");
    let edits = renameNode(start, deep, "Techno House");
    edits = renameNode(edits, track, "y");
    edits = renameNode(edits, deep, "Deep");
    expect(outline(edits.tree)).toBe("House{x.mp3 Deep{y} Acid{}} Techno{t.mp3} Disco{}");
    expect(edits.changed).toEqual([deep, track]);
    expect(pendingEditCount(edits)).toBe(2);
    const before = locateNode(start.tree, track)!.node;
    expect(locateNode(edits.tree, track)!.node).toEqual({ ...before, name: "y" });
    expect(outline(start.tree)).toContain("y.mp3"); // the old tree is left as it was
  });
});

describe("moveNodes", () => {
  it.each<[string, string[], string | null, number, string, number]>([
    ["a crate into another crate's first place", ["House/Deep"], "Techno", 0, "House{x.mp3 Acid{}} Techno{Deep{y.mp3} t.mp3} Disco{}", 1],
    ["a crate to the top level", ["Disco"], null, 0, "Disco{} House{x.mp3 Deep{y.mp3} Acid{}} Techno{t.mp3}", 1],
    ["a crate down past its neighbour in the same list", ["House"], null, 2, "Techno{t.mp3} House{x.mp3 Deep{y.mp3} Acid{}} Disco{}", 1],
    ["a crate dropped where it was", ["Techno"], null, 2, "House{x.mp3 Deep{y.mp3} Acid{}} Techno{t.mp3} Disco{}", 1],
    ["a crate and its own sub-crate, side by side", ["House", "House/Deep"], "Disco", 0, "Techno{t.mp3} Disco{House{x.mp3 Acid{}} Deep{y.mp3}}", 2],
    ["a crate into a crate below itself: nothing", ["House"], "House/Deep", 0, "House{x.mp3 Deep{y.mp3} Acid{}} Techno{t.mp3} Disco{}", 0],
    ["a track to the top level: nothing", ["Techno/t.mp3"], null, 0, "House{x.mp3 Deep{y.mp3} Acid{}} Techno{t.mp3} Disco{}", 0],
  ])("moves %s", (_, dragged, target, index, expected, changed) => {
    const start = fresh();
    const edits = moveNodes(start, dragged.map((names) => idAt(start.tree, names)), target && idAt(start.tree, target), index);
    expect(outline(edits.tree)).toBe(expected);
    expect(edits.changed).toHaveLength(changed);
    expect(edits.pending).toEqual([]);
  });

  it("adds references for dropped tracks and leaves the tracks where they were", () => {
    const start = fresh();
    const x = idAt(start.tree, "House/x.mp3");
    const techno = idAt(start.tree, "Techno");
    let edits = moveNodes(start, [x], techno, 1);
    edits = moveNodes(edits, [x], techno, 1);
    edits = moveNodes(edits, [x], idAt(start.tree, "House"), 0);
    expect(outline(edits.tree)).toBe("House{~x.mp3 x.mp3 Deep{y.mp3} Acid{}} Techno{t.mp3 ~x.mp3 ~x.mp3} Disco{}");
    const path = `${MUSIC}/House/x.mp3`;
    expect(edits.pending).toEqual([
      { trackPath: path, targetId: techno },
      { trackPath: path, targetId: techno },
      { trackPath: path, targetId: idAt(start.tree, "House") },
    ]);
    expect(edits.changed).toEqual([]);
    const reference = locateNode(edits.tree, idAt(edits.tree, "Techno"))!.node.children![1];
    expect(reference).toMatchObject({ name: "x.mp3", isTrack: true, isReference: true, originalPath: path });
    expect(reference.id).not.toBe(x);
  });

  it("moves the crates of a mixed drag and adds a reference for its track", () => {
    const start = fresh();
    const dragged = ["House/Deep", "Techno/t.mp3", "House/Acid"].map((names) => idAt(start.tree, names));
    const edits = moveNodes(start, dragged, idAt(start.tree, "Disco"), 0);
    expect(outline(edits.tree)).toBe("House{x.mp3} Techno{t.mp3} Disco{~t.mp3 Deep{y.mp3} Acid{}}");
    expect(pendingEditCount(edits)).toBe(3);
  });
});

describe("dropRefused", () => {
  const { tree } = fresh();
  const node = (names: string) => locateNode(tree, idAt(tree, names))!.node;
  const lineage = (names: string) => {
    const found = locateNode(tree, idAt(tree, names))!;
    return [...found.ancestors.map((n) => n.id), found.node.id];
  };
  it.each<[string, string | null, string[], boolean]>([
    ["crates into a crate", "Techno", ["House/Deep", "Disco"], false],
    ["crates to the top level", null, ["House/Deep"], false],
    ["tracks into a crate", "Disco", ["House/x.mp3", "Techno"], false],
    ["anything into a track", "House/x.mp3", ["Disco"], true],
    ["a crate into itself", "House", ["House"], true],
    ["a crate into a crate below it", "House/Deep", ["Disco", "House"], true],
    ["a track to the top level", null, ["Disco", "Techno/t.mp3"], true],
  ])("%s: refused %s", (_, target, dragged, refused) => {
    expect(dropRefused(target ? node(target) : null, target ? lineage(target) : [], dragged.map(node))).toBe(refused);
  });
});
