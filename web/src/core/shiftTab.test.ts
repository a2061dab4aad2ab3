import { fireEvent } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { installShiftTabFromControls } from "./shiftTab";

// jsdom lays nothing out: every element gets a box, as WebKitGTK gives the
// inputs of a closed details block one, and `refusing` ones ignore focus()
// as those inputs do.
function page(html: string, refusing: string[] = []) {
  document.body.innerHTML = html;
  vi.spyOn(Element.prototype, "getClientRects").mockReturnValue([new DOMRect(0, 0, 10, 10)] as unknown as DOMRectList);
  for (const id of refusing) document.getElementById(id)!.focus = () => {};
}

const shiftTab = () => fireEvent.keyDown(document.activeElement!, { key: "Unidentified", keyCode: 9, shiftKey: true });

describe("Shift+Tab from a control", () => {
  beforeAll(installShiftTabFromControls);
  afterEach(() => vi.restoreAllMocks());

  const cases: { what: string; html: string; refusing: string[]; lands: string | null }[] = [
    {
      what: "goes to the stop before",
      html: `<input id="user"><details><summary id="more">Mais</summary></details><button id="go">Conectar</button>`,
      refusing: [],
      lands: "more",
    },
    {
      what: "passes by stops that refuse the focus",
      html: `<input id="user"><details><summary id="more">Mais</summary><input id="host"><input id="port"></details><button id="go">Conectar</button>`,
      refusing: ["host", "port", "more"],
      lands: "user",
    },
    {
      what: "keeps the key's default when nothing takes the focus",
      html: `<input id="host"><button id="go">Conectar</button>`,
      refusing: ["host"],
      lands: null,
    },
  ];

  it.each(cases)("$what", ({ html, refusing, lands }) => {
    page(html, refusing);
    document.getElementById("go")!.focus();
    const defaultKept = shiftTab();
    if (lands === null) {
      expect(defaultKept).toBe(true);
      expect(document.activeElement!.id).toBe("go");
    } else {
      expect(defaultKept).toBe(false);
      expect(document.activeElement!.id).toBe(lands);
    }
  });
});
