#pragma once

#include <filesystem>

namespace orvale_app_lib::sync {

// The hidden file written beside `target` and then renamed over it:
// "." + name + ".orvale-tmp", with "crate" for a name that is not UTF-8, and
// a short name of the target's own when that would pass the system's limit.
std::filesystem::path temporary_beside(const std::filesystem::path& target);

}  // namespace orvale_app_lib::sync
