#include "platform/linux/answer_receiver.h"

namespace orvale_app_lib::platform {

namespace {

// `early` keeps an answer that came before its number; only while a number is
// awaited can an answer be one of this page's.
constexpr const char* kReceiver = R"js((() => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.orvale;
  if (!handler) return;
  const proto = Object.getPrototypeOf(handler);
  const post = proto.postMessage;
  const waiting = new Map();
  const early = new Map();
  let numbering = 0;
  Object.defineProperty(window, "__orvale_answer", {
    value(id, text) {
      const resolve = waiting.get(id);
      if (resolve) {
        waiting.delete(id);
        resolve(text);
      } else if (numbering > 0) {
        early.set(id, text);
      }
    },
  });
  Object.defineProperty(proto, "postMessage", {
    configurable: true,
    writable: true,
    value(message) {
      numbering++;
      return post.call(this, message).then(
        (id) => {
          numbering--;
          if (typeof id !== "number") return id;
          if (early.has(id)) {
            const text = early.get(id);
            early.delete(id);
            return text;
          }
          return new Promise((resolve) => waiting.set(id, resolve));
        },
        (error) => {
          numbering--;
          throw error;
        },
      );
    },
  });
})();)js";

}  // namespace

void install_answer_receiver(WebKitUserContentManager* content) {
  WebKitUserScript* script =
      webkit_user_script_new(kReceiver, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

}  // namespace orvale_app_lib::platform
