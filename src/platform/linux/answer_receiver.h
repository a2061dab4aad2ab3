#pragma once

#include <webkit2/webkit2.h>

namespace orvale_app_lib::platform {

// Makes the page's `postMessage` to the "orvale" handler resolve to the
// answer's JSON text: the message's own reply only numbers the answer, which
// then arrives by script (window.__orvale_answer). Runs before any script of
// the page, in its top frame.
void install_answer_receiver(WebKitUserContentManager* content);

// The script itself, which keeps only the answers a waiting call can still
// claim and refuses at once a message WebKit could not carry whole.
const char* answer_receiver_script();

}  // namespace orvale_app_lib::platform
