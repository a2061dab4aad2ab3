#include "platform/linux/answer_receiver.h"

namespace orvale_app_lib::platform {

namespace {

// Numbers come in the order the messages were sent, so an answer that came
// before its number can only be claimed while a call still waits for one and
// only if it is above every number given so far; once no call waits, nothing
// early is anyone's. A message WebKit cannot copy whole is never sent and its
// promise would never settle: it is refused before it goes.
constexpr const char* kReceiver = R"js((() => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.orvale;
  if (!handler) return;
  const proto = Object.getPrototypeOf(handler);
  const post = proto.postMessage;
  const waiting = new Map();
  const early = new Map();
  let numbering = 0;
  let last = 0;
  const deepest = 1000;

  const uncarriable = (message) => {
    const open = new Set();
    const walk = (value, depth) => {
      switch (typeof value) {
        case "function": return "a function cannot be carried";
        case "symbol": return "a symbol cannot be carried";
        case "bigint": return "a BigInt cannot be carried";
        case "object": break;
        default: return null;
      }
      if (value === null) return null;
      if (depth > deepest) return "nesting deeper than " + deepest + " levels cannot be carried";
      if (open.has(value)) return "a cycle cannot be carried";
      const kind = Object.getPrototypeOf(value);
      if (!Array.isArray(value) && kind !== Object.prototype && kind !== null)
        return "a " + Object.prototype.toString.call(value).slice(8, -1) + " cannot be carried";
      open.add(value);
      for (const key of Object.keys(value)) {
        const reason = walk(value[key], depth + 1);
        if (reason) return reason;
      }
      open.delete(value);
      return null;
    };
    return walk(message, 0);
  };

  const numbered = (id) => {
    numbering--;
    if (typeof id !== "number") return id;
    if (id > last) last = id;
    const text = early.get(id);
    const came = early.has(id);
    for (const key of early.keys()) if (key <= id || numbering === 0) early.delete(key);
    if (came) return text;
    return new Promise((resolve) => waiting.set(id, resolve));
  };
  const refused = (error) => {
    numbering--;
    if (numbering === 0) early.clear();
    throw error;
  };

  const answer = (id, text) => {
    const resolve = waiting.get(id);
    if (resolve) {
      waiting.delete(id);
      resolve(text);
    } else if (numbering > 0 && id > last) {
      early.set(id, text);
    }
  };
  Object.defineProperty(window, "__orvale_answer", { value: answer });
  // What is held, for whoever looks into a long-running page.
  Object.defineProperty(window, "__orvale_answers_held", {
    value: () => ({ waiting: waiting.size, early: early.size, numbering }),
  });
  Object.defineProperty(proto, "postMessage", {
    configurable: true,
    writable: true,
    value(message) {
      let sent;
      try {
        const reason = uncarriable(message);
        if (reason) throw new TypeError("invalid bridge message: " + reason);
        sent = post.call(this, message);
      } catch (error) {
        return Promise.reject(error);
      }
      numbering++;
      return Promise.resolve(sent).then(numbered, refused);
    },
  });
})();)js";

}  // namespace

const char* answer_receiver_script() { return kReceiver; }

void install_answer_receiver(WebKitUserContentManager* content) {
  WebKitUserScript* script =
      webkit_user_script_new(kReceiver, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

}  // namespace orvale_app_lib::platform
