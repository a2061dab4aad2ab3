#pragma once

#include <string>

#include "error/result.h"

namespace orvale_app_lib::download::slskd {

// A random version 4 UUID, hyphenated and lower case (36 characters).
Result<std::string> new_search_id();

}  // namespace orvale_app_lib::download::slskd
