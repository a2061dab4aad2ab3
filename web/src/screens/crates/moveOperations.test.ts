import { describe, expect, it } from "vitest";
import type { CrateChange } from "../../core/types";
import { change, idAt, MUSIC } from "../../test/crateTrees";
import { buildCrateTree } from "./crateTree";
import { collectMoveEdits, collectMoveOperations, editsNamedIn } from "./moveOperations";
import { referenceAdditions } from "./referenceAdditions";
import { moveNodes, renameNode, type TreeEdits } from "./treeEdits";

type Step = ["rename", string, string] | ["move", string[], string | null, number];

const LIBRARY = [
  change(["House"], { tracks_after: ["x.mp3"] }),
  change(["House", "Deep"], { tracks_after: ["y.mp3"] }),
  change(["House", "Acid"]),
  change(["Techno"], { tracks_after: ["t.mp3"] }),
  change(["Disco"]),
  change(["Gone", "Kept"], { tracks_after: ["k.mp3"] }),
];

function edit(steps: Step[], changes: CrateChange[] = LIBRARY, music = MUSIC): TreeEdits {
  let edits: TreeEdits = { tree: buildCrateTree(changes, music), changed: [], pending: [] };
  for (const step of steps) {
    const id = (names: string) => idAt(edits.tree, names);
    edits =
      step[0] === "rename"
        ? renameNode(edits, id(step[1]), step[2])
        : moveNodes(edits, step[1].map(id), step[2] && id(step[2]), step[3]);
  }
  return edits;
}

const below = (music: string) => (path: string) => path.slice(music.length + 1);
function operations(edits: TreeEdits, music = MUSIC) {
  return collectMoveOperations(edits.tree, edits.changed, music).map(({ from, to }) => [below(music)(from), below(music)(to)]);
}

describe("collectMoveOperations", () => {
  it.each<[string, Step[], string[][]]>([
    ["a renamed crate", [["rename", "House/Deep", "Techno"]], [["House/Deep", "House/Techno"]]],
    ["a crate moved to the top level", [["move", ["House/Deep"], null, 0]], [["House/Deep", "Deep"]]],
    ["a crate moved into another", [["move", ["Disco"], "Techno", 0]], [["Disco", "Techno/Disco"]]],
    ["a rename undone", [["rename", "Techno", "Tech"], ["rename", "Tech", "Techno"]], []],
    ["a crate dropped where it was", [["move", ["Techno"], null, 2]], []],
    ["a track without its extension", [["rename", "House/x.mp3", "x"]], [["House/x.mp3", "House/x"]]],
    ["a renamed reference's file in its own folder, not the crate that shows it", [["move", ["House/x.mp3"], "Techno", 1], ["rename", "Techno/x.mp3", "z.mp3"]], [["House/x.mp3", "House/z.mp3"]]],
    [
      "a renamed reference's file before its own folder moves",
      [["move", ["House/x.mp3"], "Techno", 1], ["rename", "Techno/x.mp3", "z.mp3"], ["rename", "House", "Casa"]],
      [["House/x.mp3", "House/z.mp3"], ["House", "Casa"]],
    ],
    [
      "renames equally deep, in the order made",
      [["rename", "Disco", "Disco Music"], ["rename", "Techno", "Tech"]],
      [["Disco", "Disco Music"], ["Techno", "Tech"]],
    ],
    [
      "a renamed crate inside a renamed crate, the inner one first",
      [["rename", "House", "Casa"], ["rename", "Casa/Deep", "Fundo"]],
      [["House/Deep", "House/Fundo"], ["House", "Casa"]],
    ],
    [
      "a renamed track inside a crate that moves",
      [["move", ["House"], "Disco", 0], ["rename", "Disco/House/Deep/y.mp3", "y2.mp3"]],
      [["House/Deep/y.mp3", "House/Deep/y2.mp3"], ["House", "Disco/House"]],
    ],
    [
      "a crate moved into a crate renamed afterwards",
      [["move", ["Techno"], "House/Acid", 0], ["rename", "House/Acid", "Ácido"]],
      [["House/Acid", "House/Ácido"], ["Techno", "House/Ácido/Techno"]],
    ],
    [
      "a crate moved into its own former sub-crate",
      [["move", ["House/Deep"], null, 0], ["move", ["House"], "Deep", 1]],
      [["House/Deep", "Deep"], ["House", "Deep/House"]],
    ],
    ["a track renamed inside a crate shown at the top level", [["rename", "Kept/k.mp3", "k2.mp3"]], [["Gone/Kept/k.mp3", "Gone/Kept/k2.mp3"]]],
  ])("moves %s", (_, steps, expected) => {
    const edits = edit(steps);
    expect(operations(edits)).toEqual(expected);
    // Each names the one name its destination ends in.
    for (const { to, name } of collectMoveOperations(edits.tree, edits.changed, MUSIC))
      expect(to.endsWith(`/${name}`) && !name.includes("/")).toBe(true);
  });

  it.each([
    ["/Volumes/Ext/Music", "Music/House/x.mp3"],
    ["/media/ana/Ext/Music", "Music/House/x.mp3"],
    ["/run/media/ana/Ext/Music", "Music/House/x.mp3"],
    ["/media/Ext/Music", "Music/House/x.mp3"],
    ["/mnt/Ext/DJ/Music", "DJ/Music/House/x.mp3"],
    ["/mnt/Ext", "House/x.mp3"],
    // A link to the music folder on the drive: the drive's own layout is listed.
    ["/home/ana/Musica", "Music/House/x.mp3"],
  ])(
    "gives the absolute path of a track the plan lists below the drive, for %s",
    (music, listed) => {
      const edits = edit([["rename", "House/x.mp3", "x2.mp3"]], [change(["House"], { tracks_after: [listed] })], music);
      expect(collectMoveOperations(edits.tree, edits.changed, music)).toEqual([
        { from: `${music}/House/x.mp3`, to: `${music}/House/x2.mp3`, name: "x2.mp3" },
      ]);
    },
  );
});

describe("referenceAdditions", () => {
  function additions(steps: Step[], changes = LIBRARY, music = MUSIC) {
    const edits = edit(steps, changes, music);
    return referenceAdditions(edits.tree, edits.pending, edits.changed, music).map((a) => [a.track_path.replace(`${MUSIC}/`, ""), a.crate_file_name]);
  }

  it.each<[string, Step[], string[][]]>([
    ["a crate left in place, repeats kept", [["move", ["House/x.mp3"], "Techno", 0], ["move", ["House/x.mp3"], "Techno", 0]], [["House/x.mp3", "Techno.crate"], ["House/x.mp3", "Techno.crate"]]],
    ["a crate renamed after the drop", [["move", ["House/x.mp3"], "Techno", 0], ["rename", "Techno", "Tech"]], [["House/x.mp3", "Tech.crate"]]],
    ["a crate moved below another", [["move", ["Techno/t.mp3"], "Disco", 0], ["move", ["Disco"], "House/Deep", 0]], [["Techno/t.mp3", "House%%Deep%%Disco.crate"]]],
    ["a crate inside a renamed crate", [["move", ["Techno/t.mp3"], "House/Deep", 0], ["rename", "House", "Casa"]], [["Techno/t.mp3", "Casa%%Deep.crate"]]],
    ["a track whose folder moves", [["move", ["House/x.mp3"], "Disco", 0], ["rename", "House", "Casa"]], [["Casa/x.mp3", "Disco.crate"]]],
    ["a track whose reference row was renamed, in its own folder", [["move", ["House/x.mp3"], "Techno", 1], ["rename", "Techno/x.mp3", "z.mp3"]], [["House/z.mp3", "Techno.crate"]]],
    ["a track whose reference row was renamed, in its own folder moved", [["move", ["House/x.mp3"], "Techno", 1], ["rename", "Techno/x.mp3", "z.mp3"], ["move", ["House"], "Disco", 0]], [["Disco/House/z.mp3", "Techno.crate"]]],
    ["a crate moved onto the name of a crate renamed away", [["move", ["Techno/t.mp3"], "House/Deep", 0], ["rename", "Techno", "Techno Old"], ["move", ["House/Deep"], null, 0], ["rename", "Deep", "Techno"]], [["Techno Old/t.mp3", "Techno.crate"]]],
    ["a crate shown at the top level, under its own file name", [["move", ["Disco"], "Kept", 0], ["move", ["Techno/t.mp3"], "Kept", 0]], [["Techno/t.mp3", "Gone%%Kept.crate"]]],
  ])("names %s", (_, steps, expected) => {
    expect(additions(steps)).toEqual(expected);
  });

  it("lists a moved track on a mounted drive the way the plan does", () => {
    const changes = [
      change(["House"], { tracks_after: ["Music/House/x.mp3", "/media/ana/Ext/Music/House/y.mp3"] }),
      change(["Disco"]),
    ];
    const steps: Step[] = [["move", ["House/x.mp3", "House/y.mp3"], "Disco", 0], ["rename", "House", "Casa"]];
    expect(additions(steps, changes, "/media/ana/Ext/Music")).toEqual([
      ["Music/Casa/x.mp3", "Disco.crate"],
      ["/media/ana/Ext/Music/Casa/y.mp3", "Disco.crate"],
    ]);
  });
});

describe("editsNamedIn", () => {
  it("finds the edits a refusal names by their paths, none when it names the batch", () => {
    const edits = edit([["rename", "Disco", "Disco Music"], ["rename", "Techno", "Casa"]]);
    const moves = collectMoveEdits(edits.tree, edits.changed, MUSIC);
    const [disco, techno] = moves.map((move) => move.id);
    expect(editsNamedIn(`Não foi possível aplicar todas as mudanças: já existe algo em '${MUSIC}/Casa'.`, moves)).toEqual([techno]);
    expect(editsNamedIn(`'${MUSIC}/Disco' não existe mais — recarregue a árvore antes de aplicar.`, moves)).toEqual([disco]);
    // A place that only begins like one of them is another place.
    expect(editsNamedIn(`já existe algo em '${MUSIC}/Casa Nova'.`, moves)).toEqual([]);
    expect(editsNamedIn("Unable to find any supported files in your media library directory.", moves)).toEqual([]);
  });
});
