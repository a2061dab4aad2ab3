#pragma once

#include <string>

#include "error/result.h"

namespace orvale_app_lib::http {

// A random (version 4) UUID in its hyphenated lower-case form of 36
// characters. Throws std::runtime_error when the random source fails.
std::string new_uuid_v4();

// The same, with the random source's failure as an error.
Result<std::string> try_new_uuid_v4();

}  // namespace orvale_app_lib::http
