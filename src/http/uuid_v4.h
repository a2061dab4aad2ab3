#pragma once

#include <string>

namespace orvale_app_lib::http {

// A random (version 4) UUID in its hyphenated lower-case form of 36
// characters. Throws std::runtime_error when the random source fails.
std::string new_uuid_v4();

}  // namespace orvale_app_lib::http
