#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "error/result.h"

namespace orvale_app_lib::download::slskd {

// One file as it stood in slskd's folder: a file that is still the same one
// later has the same stamp; a file put there since has another, even when it
// took a freed name or inode.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t changed_ns = 0;   // status change, nanoseconds since 1970
  std::int64_t modified_ns = 0;  // content change, likewise
  std::uint64_t bytes = 0;
  bool operator==(const FileStamp&) const = default;
};

// What is known of the file a download must be.
struct SoughtFile {
  std::string name;  // as slskd stores it (local_destination)
  std::filesystem::file_time_type earliest;
  std::vector<FileStamp> before;       // files of such names there before the request
  std::optional<std::uint64_t> bytes;  // the size slskd reported for the transfer
};

// The plain files directly in `folder` that slskd may have stored a download
// named `name` as: the name itself, or "<stem>_<digits><extension>" (its
// name when that one was taken). Links are never taken, nor followed, the
// folder itself included. A folder not there holds none; one that cannot
// be read, or an entry that cannot, fails with the cause.
Result<std::vector<FileStamp>> stamps_of_files_named(const std::filesystem::path& folder,
                                                     const std::string& name);

// The files directly in `folder` that may be the download: named as above,
// not among those there before, modified at `earliest` or later, and of the
// reported size when there is one. More than one is for the caller to weigh.
// Fails as stamps_of_files_named does.
Result<std::vector<std::filesystem::path>> locate_completed_file(
    const std::filesystem::path& folder, const SoughtFile& sought);

}  // namespace orvale_app_lib::download::slskd
