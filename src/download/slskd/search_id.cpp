/*
 * Turns a std::runtime_error thrown while generating the UUID into an AppError carrying its
 * message.
 */
#include "download/slskd/search_id.h"

#include <stdexcept>

#include "http/uuid_v4.h"

namespace orvale_app_lib::download::slskd {

Result<std::string> new_search_id() {
  try {
    return http::new_uuid_v4();
  } catch (const std::runtime_error& e) {
    return AppError(e.what());
  }
}

}  // namespace orvale_app_lib::download::slskd
