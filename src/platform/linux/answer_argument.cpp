#include "platform/linux/answer_argument.h"

namespace orvale_app_lib::platform {

namespace {

constexpr const char* kDeliver = "const a = window.__orvale_answer; if (a) a(id, text);";

// The text's own bytes, its closing NUL included, are the string's value:
// nothing is copied to make it.
GVariant* string_value(std::string json) {
  auto* owned = new std::string(std::move(json));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->c_str(), owned->size() + 1, [](gpointer p) { delete static_cast<std::string*>(p); },
      owned);
  // Not trusted: text that is not UTF-8 reads as empty, which the page
  // refuses as a broken answer rather than waiting for ever.
  GVariant* value = g_variant_new_from_bytes(G_VARIANT_TYPE_STRING, bytes, FALSE);
  g_bytes_unref(bytes);
  return value;
}

}  // namespace

void hand_over_as_argument(WebKitWebView* view, std::uint64_t id, std::string json) {
  GVariantDict args;
  g_variant_dict_init(&args, nullptr);
  g_variant_dict_insert_value(&args, "id", g_variant_new_double(static_cast<double>(id)));
  g_variant_dict_insert_value(&args, "text", string_value(std::move(json)));
  GVariant* arguments = g_variant_ref_sink(g_variant_dict_end(&args));
  webkit_web_view_call_async_javascript_function(view, kDeliver, -1, arguments, nullptr, nullptr,
                                                 nullptr, nullptr, nullptr);
  g_variant_unref(arguments);
}

}  // namespace orvale_app_lib::platform
