// What the window tests make for the program to meet: tagged MP3s on disk and
// a port another program already holds.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import path from "node:path";
import { root } from "./webdriver.mjs";

const audioFixture = path.join(root, "build", "window_audio_fixture");

// A real MP3 of `seconds`, tagged when `artist` is given.
export function writeMp3(file, { seconds = 1, artist, title } = {}) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  const length = String(seconds);
  execFileSync(audioFixture, artist ? [file, length, artist, title] : [file, length]);
}

// Another program listening where slskd would: a connect there fails at once.
export function holdPort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer((socket) => socket.destroy());
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => resolve(server));
  });
}
