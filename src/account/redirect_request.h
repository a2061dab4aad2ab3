#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvale_app_lib::account {

// The bytes written back to every connection of the sign-in listener.
std::string_view redirect_answer();

// The query pairs that matter to the sign-in, last value of a repeated name.
struct RedirectQuery {
  std::optional<std::string> code;
  std::optional<std::string> state;
  std::optional<std::string> error;
};

// The query of the request line's target; nothing when the request has no
// line, no target or no "?".
std::optional<RedirectQuery> parse_redirect_request(std::string_view request_text);

}  // namespace orvale_app_lib::account
