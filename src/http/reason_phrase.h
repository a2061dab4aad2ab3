#pragma once

#include <string>

namespace orvale_app_lib::http {

// The standard reason phrase of a status code, or "<unknown status code>".
const char* reason_phrase(long status);
// "<code> <reason phrase>", e.g. "503 Service Unavailable".
std::string status_text(long status);

}  // namespace orvale_app_lib::http
