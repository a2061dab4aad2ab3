#pragma once

#include <webkit2/webkit2.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvale_app_lib::platform {

// Whether an answer of `bytes` goes to the page inside a script. Above that
// it goes as a function's argument (hand_over_as_argument).
bool answer_goes_in_script(std::size_t bytes);

// Hands the page the answer numbered `id` as the argument of a function
// whose text never changes (window.__orvale_answer(id, text)), as soon as it
// is ready: one message to the web process, nothing the page fetches or
// waits on. A script's text stays in the web process's code cache with its
// string constant, answer upon answer; the function's text is one entry,
// and its argument is only the text the page reads.
void hand_over_as_argument(WebKitWebView* view, std::uint64_t id, std::string json);

}  // namespace orvale_app_lib::platform
