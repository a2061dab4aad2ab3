// The crate editor's tree in the real window, and the crate files it leads to.
import assert from "node:assert/strict";
import fs from "node:fs";

const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";

// The track paths of a Serato crate file: tagged blocks (four ASCII letters,
// a big-endian length), each track an "otrk" holding a "ptrk" in UTF-16BE.
export function crateFileTracks(file) {
  const data = fs.readFileSync(file);
  const tracks = [];
  for (let at = 0; at < data.length; ) {
    const tag = data.toString("latin1", at, at + 4);
    const length = data.readUInt32BE(at + 4);
    const body = data.subarray(at + 8, at + 8 + length);
    if (tag === "otrk") {
      assert.equal(body.toString("latin1", 0, 4), "ptrk");
      const text = Buffer.from(body.subarray(8, 8 + body.readUInt32BE(4)));
      tracks.push(text.swap16().toString("utf16le"));
    }
    at += 8 + length;
  }
  return tracks;
}

// Each row as its depth and text, e.g. "2 t.mp3 (referência)".
export function rowsOf(app) {
  return app.execute(
    `return [...document.querySelectorAll('[role=treeitem]')]
       .map((row) => row.getAttribute('aria-level') + ' ' + row.querySelector('.crate-tree-row').textContent.replace(/^[▾▸]/, '').trim())`,
  );
}

export async function waitForRowOf(app, name) {
  await app.waitFor(async () => (await rowsOf(app)).some((row) => row.endsWith(` ${name}`)), { what: `the row ${name}` });
}

async function nameElement(app, name) {
  const xpath = `//span[contains(@class,'crate-tree-name')][normalize-space(.)=${JSON.stringify(name)}]`;
  const [id] = await app.waitFor(async () => {
    const ids = await app.find("xpath", xpath);
    return ids.length ? ids : null;
  }, { what: `the name ${name}` });
  return id;
}

// A double-click with the pointer on the name, then the new name typed on the
// keyboard over what the field selects (a track's name without its extension);
// the row then shows `shownName`.
export async function renameRowOf(app, name, newName, shownName = newName) {
  const click = [{ type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 }];
  await app.request("POST", "/actions", {
    actions: [
      {
        type: "pointer",
        id: "mouse",
        parameters: { pointerType: "mouse" },
        actions: [{ type: "pointerMove", origin: { [ELEMENT]: await nameElement(app, name) }, x: 0, y: 0 }, ...click, ...click],
      },
    ],
  });
  await app.waitFor(() => app.execute("return document.activeElement?.className === 'crate-tree-rename-input'"), {
    what: "the rename input",
  });
  const keys = [...newName, "\uE007"].flatMap((value) => [{ type: "keyDown", value }, { type: "keyUp", value }]);
  await app.request("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions: keys }] });
  await app.request("DELETE", "/actions");
  await waitForRowOf(app, shownName);
}

// The browser's drag events on the rows themselves, at their places on screen,
// sharing one DataTransfer as a real drag does: from the middle of the source
// row to the middle of the target crate's row, which drops into that crate.
export async function dragRowOf(app, sourceName, targetName) {
  const error = await app.executeAsync(
    `const [sourceName, targetName, done] = arguments;
     const row = (name) => [...document.querySelectorAll('.crate-tree-row')]
       .find((r) => r.querySelector('.crate-tree-name')?.textContent === name);
     const pause = (ms) => new Promise((r) => setTimeout(r, ms));
     const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
     const dataTransfer = new DataTransfer();
     const fire = (element, type) => {
       const box = element.getBoundingClientRect();
       const init = { bubbles: true, cancelable: true, clientX: box.left + 40, clientY: box.top + box.height / 2, dataTransfer };
       element.dispatchEvent(new DragEvent(type, init));
     };
     (async () => {
       const source = row(sourceName);
       const target = row(targetName);
       if (!source || !target) return done('no row ' + (source ? targetName : sourceName));
       fire(source, 'dragstart');
       await pause(50);
       fire(target, 'dragenter');
       fire(target, 'dragover');
       await frame();
       await frame();
       fire(target, 'drop');
       fire(source, 'dragend');
       done(null);
     })().catch((e) => done(String(e)));`,
    [sourceName, targetName],
  );
  assert.equal(error, null);
}
