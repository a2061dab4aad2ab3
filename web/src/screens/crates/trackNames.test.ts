import { describe, expect, it } from "vitest";
import { renameSelectionEnd, trackRename } from "./trackNames";

describe("trackRename", () => {
  it.each([
    ["a title alone keeps the extension", "x.mp3", "Novo", { name: "Novo.mp3" }],
    ["the same extension typed", "x.mp3", "Novo.mp3", { name: "Novo.mp3" }],
    ["the extension kept as it was spelled", "x.MP3", "Novo.mp3", { name: "Novo.MP3" }],
    ["a dot inside the title", "x.wav", "Mix vol.2", { name: "Mix vol.2.wav" }],
    ["a name typed with its extension twice", "x.mp3", "z.mp3.mp3", { name: "z.mp3.mp3" }],
  ])("%s", (_, current, typed, expected) => {
    expect(trackRename(current, typed)).toEqual(expected);
  });

  it.each([
    ["another audio extension", "x.mp3", "Novo.flac", /^"Novo\.flac" não foi aplicado: o nome de uma música precisa manter a extensão "\.mp3" \(renomear não converte o arquivo\)\.$/],
    ["a video extension", "x.mp3", "Novo.m4a", /manter a extensão "\.mp3"/],
    ["an empty name", "x.mp3", "", /^O novo nome de "x\.mp3" não pode ficar vazio\.$/],
    ["the extension alone", "x.mp3", " .mp3", /não pode ficar vazio/],
  ])("refuses %s", (_, current, typed, reason) => {
    const outcome = trackRename(current, typed);
    expect("refused" in outcome && outcome.refused).toMatch(reason);
  });

  it("selects a track's name without its extension and a crate's whole name", () => {
    expect(renameSelectionEnd("Set ao vivo.mp3", true)).toBe("Set ao vivo".length);
    expect(renameSelectionEnd("Vol. 2", false)).toBe("Vol. 2".length);
    expect(renameSelectionEnd(".hidden", true)).toBe(".hidden".length);
  });
});
