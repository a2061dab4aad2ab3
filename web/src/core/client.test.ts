import { describe, expect, it, vi } from "vitest";
import { deferred, installFakeCore } from "../test/fakeCore";
import { convertFileSrc, invoke, listen, openUrl } from "./client";
import { withProgress } from "./progress";

describe("invoke", () => {
  it("posts the command with its arguments and resolves with the value", async () => {
    const core = installFakeCore({ echo: (args) => ({ got: args }) });
    const value = await invoke("echo", { kept: null, dropped: undefined, n: 1 });
    expect(value).toEqual({ got: { kept: null, n: 1 } });
    expect(core.posted).toEqual([{ cmd: "echo", args: { kept: null, n: 1 } }]);
  });

  it("refuses arguments JSON cannot carry whole and posts nothing", async () => {
    const core = installFakeCore({ save_config: () => null });
    const cases: [Record<string, unknown>, string][] = [
      [{ config: { onChange: () => {} } }, "invalid bridge message: a function cannot be carried"],
      [{ config: { tags: [Symbol("x")] } }, "invalid bridge message: a symbol cannot be carried"],
      [{ config: { seen: new Map() } }, "invalid bridge message: a Map cannot be carried"],
    ];
    for (const [args, reason] of cases) {
      await expect(invoke("save_config", args)).rejects.toBe(reason);
    }
    expect(core.posted).toEqual([]);
  });

  it("sends an empty object when there are no arguments", async () => {
    const core = installFakeCore({ get_config: () => ({}) });
    await invoke("get_config");
    expect(core.posted[0]).toEqual({ cmd: "get_config", args: {} });
  });

  it("rejects with the plain message string", async () => {
    installFakeCore({
      fails: () => {
        throw "Falha ao consultar o servidor: timeout";
      },
    });
    await expect(invoke("fails")).rejects.toBe("Falha ao consultar o servidor: timeout");
    await expect(invoke("run_sync", { request: {} })).rejects.toBe("Command run_sync not found");
  });

  it("turns a failing postMessage into its text", async () => {
    window.webkit = {
      messageHandlers: { orvale: { postMessage: () => Promise.reject(new Error("handler gone")) } },
    };
    await expect(invoke("get_config")).rejects.toBe("handler gone");
  });
});

describe("listen", () => {
  it("delivers payloads to its callback until unlistened", async () => {
    const core = installFakeCore();
    const seen: unknown[] = [];
    const other: unknown[] = [];
    const unlisten = await listen("sync-progress", (p) => seen.push(p));
    await listen("duplicates-scan-progress", (p) => other.push(p));

    core.emit("sync-progress", { current: 1 });
    expect(seen).toEqual([{ current: 1 }]);
    expect(other).toEqual([]);

    unlisten();
    unlisten();
    core.emit("sync-progress", { current: 2 });
    await Promise.resolve();
    expect(seen).toEqual([{ current: 1 }]);
    expect(core.argsOf("plugin:event|unlisten")).toEqual([{ event: "sync-progress", id: 1 }]);
    expect(core.argsOf("plugin:event|listen")).toEqual([
      { event: "sync-progress" },
      { event: "duplicates-scan-progress" },
    ]);
  });

  it("ignores ids delivered under another event name or unknown to the page", async () => {
    installFakeCore();
    const seen: unknown[] = [];
    await listen("sync-progress", (p) => seen.push(p));
    window.__orvale_bridge!.deliver("other-progress", [1], "x");
    window.__orvale_bridge!.deliver("sync-progress", [7], "y");
    expect(seen).toEqual([]);
  });
});

describe("shell services", () => {
  it("builds resource addresses with the whole path percent-encoded", () => {
    expect(convertFileSrc("/home/ana/Música/a b#1.mp3")).toBe(
      "orvale-resource://localhost/%2Fhome%2Fana%2FM%C3%BAsica%2Fa%20b%231.mp3",
    );
  });

  it("opens addresses through the URL opener", async () => {
    const core = installFakeCore({ "plugin:opener|open_url": () => null });
    await openUrl("https://example.org/download");
    expect(core.posted).toEqual([
      { cmd: "plugin:opener|open_url", args: { url: "https://example.org/download" } },
    ]);
  });

  it("replaces alert and confirm with the native dialogs", async () => {
    const message = deferred();
    const core = installFakeCore({
      "plugin:dialog|message": () => message.promise,
      "plugin:dialog|confirm": (args) => args.message === "Remover?",
    });
    expect(window.alert("Pronto")).toBeUndefined();
    const answer = window.confirm("Remover?") as unknown as Promise<boolean>;
    await expect(answer).resolves.toBe(true);
    expect(core.argsOf("plugin:dialog|message")).toEqual([{ message: "Pronto" }]);
    message.resolve(null);
  });
});

describe("withProgress", () => {
  it("subscribes before invoking and unsubscribes after the command settles", async () => {
    const core = installFakeCore();
    const seen: unknown[] = [];
    const running = deferred<string>();
    const run = vi.fn(() => running.promise);
    const slot = { current: null as null | (() => void) };

    const action = withProgress((cb) => listen("sync-progress", cb), (p) => seen.push(p), run, slot);
    expect(run).not.toHaveBeenCalled();
    await vi.waitFor(() => expect(run).toHaveBeenCalled());
    expect(slot.current).not.toBeNull();
    core.emit("sync-progress", 1);
    running.reject("Falhou");
    await expect(action).rejects.toBe("Falhou");
    core.emit("sync-progress", 2);

    expect(seen).toEqual([1]);
    expect(slot.current).toBeNull();
    expect(core.listenerCount("sync-progress")).toBe(0);
  });

  it("does not invoke the command when subscribing fails", async () => {
    const run = vi.fn(() => Promise.resolve());
    const action = withProgress(() => Promise.reject("not allowed"), () => {}, run);
    await expect(action).rejects.toBe("not allowed");
    expect(run).not.toHaveBeenCalled();
  });
});
