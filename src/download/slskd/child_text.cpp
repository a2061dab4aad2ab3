/*
 * Rejects a text holding any NUL byte before it is passed to slskd, naming that text in the error
 * shown to the user.
 */
#include "download/slskd/child_text.h"

#include <string>

namespace orvale_app_lib::download::slskd {

Result<void> refuse_nul(std::string_view text, std::string_view what) {
  if (text.find('\0') == std::string_view::npos) return ok();
  return AppError(std::string(what) +
                  " contém um caractere nulo (U+0000), que não pode ser repassado ao slskd.");
}

}  // namespace orvale_app_lib::download::slskd
