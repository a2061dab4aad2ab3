// The page's only way to the core: the WebKit message handler "orvale" with a
// reply per message, and window.__orvale_bridge.deliver for pushed events.

export type Unlisten = () => void;
export type EventCallback<T> = (payload: T) => void;

type BridgeReply = { ok: true; value: unknown } | { ok: false; error: string };

interface OrvaleMessageHandler {
  postMessage(message: { cmd: string; args: Record<string, unknown> }): Promise<BridgeReply | string>;
}

interface OrvaleBridge {
  deliver(event: string, ids: number[], payload: unknown): void;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { orvale?: OrvaleMessageHandler } };
    __orvale_bridge?: OrvaleBridge;
  }
}

/** A rejection turned into the text the page shows; a text stays as it is. */
export function errorText(reason: unknown): string {
  if (typeof reason === "string") return reason;
  if (reason instanceof Error) return reason.message;
  return String(reason);
}

function kindOf(value: object): string {
  return Object.prototype.toString.call(value).slice(8, -1);
}

// What JSON carries whole: keys left undefined are dropped, as JSON would drop
// them, and null stays null; a value JSON would lose or change (a function,
// a Map) refuses the call instead of reaching the core as something else.
function plainArgs(args: Record<string, unknown>): Record<string, unknown> {
  const text = JSON.stringify(args, (_key, value: unknown) => {
    if (typeof value === "function" || typeof value === "symbol") {
      throw `invalid bridge message: a ${typeof value} cannot be carried`;
    }
    if (typeof value === "object" && value !== null && !Array.isArray(value)) {
      const proto: unknown = Object.getPrototypeOf(value);
      if (proto !== Object.prototype && proto !== null) {
        throw `invalid bridge message: a ${kindOf(value)} cannot be carried`;
      }
    }
    return value;
  });
  return JSON.parse(text) as Record<string, unknown>;
}

export async function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const handler = window.webkit?.messageHandlers?.orvale;
  if (!handler) throw "orvale bridge is not available";
  let reply: BridgeReply;
  try {
    const raw: unknown = await handler.postMessage({ cmd, args: plainArgs(args) });
    // The core answers with the reply's JSON text, so key order survives.
    reply = (typeof raw === "string" ? JSON.parse(raw) : raw) as BridgeReply;
  } catch (reason) {
    throw errorText(reason);
  }
  if (reply && reply.ok === true) return reply.value as T;
  if (reply && reply.ok === false) throw errorText(reply.error);
  throw `invalid bridge reply for ${cmd}`;
}

interface Listener {
  event: string;
  callback: EventCallback<unknown>;
}

const listeners = new Map<number, Listener>();

function deliver(event: string, ids: number[], payload: unknown): void {
  for (const id of ids) {
    const listener = listeners.get(id);
    if (!listener || listener.event !== event) continue;
    try {
      listener.callback(payload);
    } catch (error) {
      // One failing callback must not keep the event from the others.
      queueMicrotask(() => {
        throw error;
      });
    }
  }
}

export async function listen<T>(event: string, callback: EventCallback<T>): Promise<Unlisten> {
  const id = await invoke<number>("plugin:event|listen", { event });
  listeners.set(id, { event, callback: callback as EventCallback<unknown> });
  let active = true;
  return () => {
    if (!active) return;
    active = false;
    listeners.delete(id);
    invoke("plugin:event|unlisten", { event, id }).catch(() => {
      // The callback is gone already; a shell that forgot the id changes nothing.
    });
  };
}

export function convertFileSrc(path: string): string {
  return `orvale-resource://localhost/${encodeURIComponent(path)}`;
}

export function openUrl(url: string): Promise<void> {
  return invoke<void>("plugin:opener|open_url", { url });
}

const BROWSER_SCHEMES = new Set(["http:", "https:", "mailto:", "tel:"]);

function linkOnPath(event: MouseEvent): HTMLAnchorElement | null {
  for (const target of event.composedPath()) {
    if (target instanceof Element && target.localName === "a") return target as HTMLAnchorElement;
  }
  return null;
}

/**
 * New-window links go to the system browser and the window stays on the page.
 * Answers the opening when the click was taken, for its caller to show a
 * failure; null leaves the click its normal effect.
 */
export function openLinkInBrowser(event: MouseEvent): Promise<void> | null {
  if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return null;
  const link = linkOnPath(event);
  const href = link?.getAttribute("href");
  if (!link || !href) return null;
  if (link.target !== "_blank" && !event.ctrlKey && !event.shiftKey) return null;
  let url: URL;
  try {
    url = new URL(href, document.baseURI);
  } catch {
    return null;
  }
  if (!BROWSER_SCHEMES.has(url.protocol)) return null;
  event.preventDefault();
  return openUrl(url.href);
}

// Links whose screen does not take the click themselves; their failure has no
// banner to go to.
function handleLinkClick(event: MouseEvent): void {
  openLinkInBrowser(event)?.catch((reason) => console.error(errorText(reason)));
}

function nativeAlert(message?: unknown): void {
  invoke("plugin:dialog|message", { message: String(message ?? "") }).catch((reason) =>
    console.error(errorText(reason)),
  );
}

function nativeConfirm(message?: unknown): Promise<boolean> {
  return invoke<boolean>("plugin:dialog|confirm", { message: String(message ?? "") });
}

let installed = false;

export function installBridge(): void {
  if (installed) return;
  installed = true;
  window.__orvale_bridge = { deliver };
  // Bubble phase, so a page handler that cancels the click runs first.
  document.addEventListener("click", handleLinkClick);
  window.alert = nativeAlert;
  // The native dialog answers asynchronously: confirm gives a promise here.
  window.confirm = nativeConfirm as unknown as typeof window.confirm;
}

installBridge();
