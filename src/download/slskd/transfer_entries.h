#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.h"

namespace orvale_app_lib::download::slskd {

// slskd lists a user's downloads one folder level deep; nesting is walked
// only this far, since each level costs a frame of the walk.
inline constexpr std::size_t kMaxDirectoryDepth = 32;

// What slskd reports of one transfer that the program reads.
struct TransferRecord {
  std::optional<std::string> state;
  // Bytes written so far: the whole file's size once it succeeded.
  std::optional<std::uint64_t> bytes_transferred;
};

// The record of the requested file in a downloads answer (see
// find_transfer_state); an empty record when there is none.
Result<TransferRecord> find_transfer_record(const nlohmann::json& answer,
                                            std::string_view remote_filename,
                                            std::size_t max_depth = kMaxDirectoryDepth);

// The "state" text of the requested file in a downloads answer: slskd's one
// user object with "directories" of "files", or an array of such objects or
// of objects holding "files" directly. When the daemon still lists earlier
// transfers of the same file, the most recently requested one counts.
// "directories" nested deeper than `max_depth` fail the answer.
Result<std::optional<std::string>> find_transfer_state(const nlohmann::json& answer,
                                                       std::string_view remote_filename,
                                                       std::size_t max_depth = kMaxDirectoryDepth);

}  // namespace orvale_app_lib::download::slskd
