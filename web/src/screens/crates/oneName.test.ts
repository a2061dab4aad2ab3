import { describe, expect, it } from "vitest";
import { oneNameRefusal } from "./oneName";

describe("oneNameRefusal", () => {
  it.each<[string, boolean, string | null]>([
    ["Techno/Acústico Movido", false, '"Techno/Acústico Movido" não foi aplicado: o nome não pode conter "/" (para mudar a crate de lugar, arraste-a).'],
    ["Voz/Violão", false, '"Voz/Violão" não foi aplicado: o nome não pode conter "/" (para mudar a crate de lugar, arraste-a).'],
    ["../House/a movido", true, '"../House/a movido" não foi aplicado: o nome não pode conter "/".'],
    ["/", true, '"/" não foi aplicado: o nome não pode conter "/".'],
    [".", false, '"." não foi aplicado: o nome não pode ser "." nem "..".'],
    ["..", true, '".." não foi aplicado: o nome não pode ser "." nem "..".'],
    ["", false, 'O novo nome de "Acústico" não pode ficar vazio.'],
    ["  ", false, 'O novo nome de "Acústico" não pode ficar vazio.'],
    // One name, dots and backslashes included.
    ["...", false, null],
    [".Oculto", false, null],
    ["AC\\DC", false, null],
    ["Voz e Violão", false, null],
  ])("%j", (typed, isTrack, refusal) => {
    expect(oneNameRefusal("Acústico", typed, isTrack)).toBe(refusal);
  });
});
