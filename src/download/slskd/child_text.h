#pragma once

#include <string_view>

#include "error/result.h"

namespace orvale_app_lib::download::slskd {

// A text handed to slskd on its command line, in its environment or in its
// settings file ends at its first NUL there: the daemon would get less than
// the user typed, and fail later for no reason it could show. `what` names
// the text for the user ("A senha do Soulseek").
Result<void> refuse_nul(std::string_view text, std::string_view what);

}  // namespace orvale_app_lib::download::slskd
