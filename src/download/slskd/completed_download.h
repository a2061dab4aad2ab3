#pragma once

#include <filesystem>

namespace orvale_app_lib::download::slskd {

// A finished download on disk and what of it belongs to this download alone.
struct CompletedDownload {
  std::filesystem::path file;
  // The folder the daemon made for this file (it did not exist before the
  // request); empty when the file went into a folder that was already there.
  std::filesystem::path created_folder;
};

// Removes the file and, when it is empty by then, the folder made for it;
// never anything else. Failures are ignored.
void remove_completed_download(const CompletedDownload& download);

}  // namespace orvale_app_lib::download::slskd
