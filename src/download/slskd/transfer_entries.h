#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace orvale_app_lib::download::slskd {

// The "state" text of the requested file in a downloads answer: slskd's one
// user object with "directories" of "files", or an array of such objects or
// of objects holding "files" directly. When the daemon still lists earlier
// transfers of the same file, the most recently requested one counts.
std::optional<std::string> find_transfer_state(const nlohmann::json& answer,
                                               std::string_view remote_filename);

}  // namespace orvale_app_lib::download::slskd
