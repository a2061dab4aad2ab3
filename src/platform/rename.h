#pragma once

#include <filesystem>
#include <system_error>

namespace orvale_app_lib::platform {

// Renames `from` to `to` in one step, refusing with EEXIST when anything,
// even a link to nothing, already has the name `to`. Where the file system
// cannot refuse, the name is checked just before a plain rename. On a drive
// that ignores letter case, `to` found as `from` itself is no clash; where
// that drive cannot change only the letter case in place, the rename passes
// through `step` (a fresh hidden name beside `to` when none is given), which
// a caller that records it first can finish after a kill.
std::error_code rename_no_replace(const std::filesystem::path& from,
                                  const std::filesystem::path& to,
                                  const std::filesystem::path& step = {});

}  // namespace orvale_app_lib::platform
