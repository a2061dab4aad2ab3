#pragma once

#include <filesystem>

#include "error/result.h"

namespace orvale_app_lib::download::slskd {

// Makes a fresh "orvale-slskd-<pid>-<UTC ms>" folder in the system temporary
// folder. Two attempts in the same millisecond get folders of their own: the
// later one adds "-2", "-3", … to the name.
Result<std::filesystem::path> create_staging_folder();

// Removes it with everything in it; failures are ignored.
void remove_staging_folder(const std::filesystem::path& folder);

}  // namespace orvale_app_lib::download::slskd
