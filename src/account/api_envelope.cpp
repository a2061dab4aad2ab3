/*
 * Unwraps the service's {"data": ...} answer envelope, turning any mismatch into a thrown read
 * error.
 */
#include "account/api_envelope.h"

#include "account/wire_read.h"
#include "json/depth_limit.h"
#include "json/json_read.h"

namespace orvale_app_lib::account {

nlohmann::json envelope_data(const std::string& body) {
  // Parsing is depth-limited, so deeply nested input is refused here before any member is read.
  const nlohmann::json parsed = json_read::parse_with_depth_limit(body);
  const auto& o = wire_read::object(parsed, "struct ApiEnvelope");
  const auto& data = wire_read::required_member(o, "data");
  // A present but null "data" would pass required_member, so it is refused here explicitly.
  if (data.is_null())
    throw json_read::ReadError("invalid type: null, expected the payload at key `data`");
  return data;
}

}  // namespace orvale_app_lib::account
