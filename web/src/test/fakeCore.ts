// A stand-in for the native side of the bridge: answers posted messages the
// way the core does and pushes events through the page's deliver hook.

type Handler = (args: Record<string, unknown>) => unknown;

export interface PostedMessage {
  cmd: string;
  args: Record<string, unknown>;
}

export function installFakeCore(handlers: Record<string, Handler> = {}) {
  const posted: PostedMessage[] = [];
  const listeners = new Map<number, string>();
  let nextId = 1;

  async function answer(cmd: string, args: Record<string, unknown>) {
    if (cmd === "plugin:event|listen") {
      const id = nextId++;
      listeners.set(id, args.event as string);
      return id;
    }
    if (cmd === "plugin:event|unlisten") {
      listeners.delete(args.id as number);
      return null;
    }
    const handler = handlers[cmd];
    if (!handler) throw `Command ${cmd} not found`;
    return (await handler(args)) ?? null;
  }

  window.webkit = {
    messageHandlers: {
      orvale: {
        async postMessage(message) {
          posted.push(structuredClone(message));
          try {
            // The real core answers with the reply's JSON text.
            return JSON.stringify({ ok: true, value: await answer(message.cmd, message.args) });
          } catch (error) {
            return JSON.stringify({ ok: false, error: String(error) });
          }
        },
      },
    },
  };

  return {
    posted,
    /** Names of the application commands invoked so far, in order. */
    commands: () => posted.map((m) => m.cmd).filter((cmd) => !cmd.startsWith("plugin:")),
    argsOf: (cmd: string) => posted.filter((m) => m.cmd === cmd).map((m) => m.args),
    listenerCount: (event: string) => [...listeners.values()].filter((e) => e === event).length,
    emit(event: string, payload: unknown) {
      const ids = [...listeners].filter(([, e]) => e === event).map(([id]) => id);
      window.__orvale_bridge!.deliver(event, ids, payload);
    },
  };
}

export function deferred<T = unknown>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
