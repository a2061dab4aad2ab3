#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "error/result.h"

namespace orvale_app_lib::download {

// folder/name when nothing is there, else the first free "stem (n).ext",
// n = 2, 3, …; a name that cannot be looked up fails the search.
Result<std::filesystem::path> unique_destination_path(const std::filesystem::path& folder,
                                                      const std::string& file_name);

// One candidate of that sequence: number 1 is the name itself.
struct CandidateName {
  std::string name;
  std::filesystem::path path;
  std::uint64_t number = 1;
};

// The first free candidate numbered `from` or higher in the folder open as
// `folder_fd` (AT_FDCWD: `folder` itself), whose path is `folder`.
Result<CandidateName> first_free_candidate(int folder_fd, const std::filesystem::path& folder,
                                           const std::string& file_name, std::uint64_t from);

// "<stem>.part.mp3" in the final file's folder.
std::filesystem::path temporary_path_for(const std::filesystem::path& final_path);

}  // namespace orvale_app_lib::download
