#pragma once

#include "fs/unique_fd.h"

namespace orvale_app_lib::serato::io {

using UniqueFd = fs::UniqueFd;

}  // namespace orvale_app_lib::serato::io
