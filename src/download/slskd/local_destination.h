#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvale_app_lib::download::slskd {

// Where slskd, as the program starts it, stores a finished download below its
// downloads folder: <downloads>/<folder>/<name>, with `folder` the peer's
// parent folder of the file (empty: the downloads folder itself).
struct LocalDestination {
  std::string folder;
  std::string name;
};

// slskd's own derivation from the remote name: separators of either kind,
// empty segments dropped, a drive ("C:\") or a SoulseekQt share prefix
// ("@@abcde\") not counted as a folder, a NUL stored as "_". Nothing for a
// name slskd refuses (a "." or ".." segment) or that names no file.
std::optional<LocalDestination> local_destination(std::string_view remote_filename);

}  // namespace orvale_app_lib::download::slskd
