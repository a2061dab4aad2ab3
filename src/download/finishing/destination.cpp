#include "download/finishing/destination.h"

#include <fcntl.h>

#include "download/finishing/file_name.h"
#include "fs/look_up.h"

namespace orvale_app_lib::download {

namespace {

// Free when nothing is there, or only a link to nothing; a name the system
// cannot hold (a NUL byte) is free too and fails later, at the write. A name
// that cannot be looked up is neither: its failure is the answer.
Result<bool> is_free(int folder_fd, const std::string& name) {
  if (name.find('\0') != std::string::npos) return true;
  const fs::LookUp found = fs::look_up_at(folder_fd, name);
  if (found.failed()) return found.cause();
  return found.absent() || found.is(fs::Kind::broken_link);
}

// The stem gives way to the number, so that the temporary name still fits.
std::string numbered_name(const std::string& file_name, std::uint64_t n) {
  if (n <= 1) return file_name;
  const std::filesystem::path name(file_name);
  const std::string suffix = " (" + std::to_string(n) + ")";
  return fit_stem(name.stem().string(), suffix + std::string(kTemporarySuffix)) + suffix +
         name.extension().string();
}

}  // namespace

Result<CandidateName> first_free_candidate(int folder_fd, const std::filesystem::path& folder,
                                           const std::string& file_name, std::uint64_t from) {
  for (std::uint64_t n = from < 2 ? 1 : from;; n = n < 2 ? 2 : n + 1) {
    std::string name = numbered_name(file_name, n);
    const std::string looked_up = folder_fd == AT_FDCWD ? (folder / name).native() : name;
    ORVALE_ASSIGN(const bool free, is_free(folder_fd, looked_up));
    if (free) {
      std::filesystem::path path = folder / name;
      return CandidateName{std::move(name), std::move(path), n};
    }
  }
}

Result<std::filesystem::path> unique_destination_path(const std::filesystem::path& folder,
                                                      const std::string& file_name) {
  ORVALE_ASSIGN(CandidateName candidate, first_free_candidate(AT_FDCWD, folder, file_name, 1));
  return std::move(candidate.path);
}

std::filesystem::path temporary_path_for(const std::filesystem::path& final_path) {
  return final_path.parent_path() / (final_path.stem().string() + ".part.mp3");
}

}  // namespace orvale_app_lib::download
