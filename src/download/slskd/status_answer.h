#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "http/http_client.h"

namespace orvale_app_lib::download::slskd {

// What one answer to the status request "/api/v0/application" tells: the
// daemon's state, or why it could not be read, in the words the connection
// test uses, so that one cause has one text wherever it is met.
struct StatusAnswer {
  // The answer's `server` member (null when it has none), once the answer
  // was a success whose body is JSON.
  std::optional<nlohmann::json> server;
  // Otherwise the cause: no answer or a body cut off (its time-out or size
  // bound), a refused status (a wrong API key is 401), or a body that is not
  // the API's JSON (a web page).
  std::string failure;
  // No answer at all came from that address.
  bool unanswered = false;
};

StatusAnswer read_status_answer(const http::Exchange& answer);

}  // namespace orvale_app_lib::download::slskd
