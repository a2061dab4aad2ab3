#include "download/finishing/destination.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "download/finishing/file_name.h"

namespace orvale_app_lib::download {

namespace {

// Free when nothing can be read there; stat follows links, so a dangling one
// counts as free. A name the system cannot hold (a NUL byte) is free too and
// fails later, at the write.
bool is_free(int folder_fd, const std::string& name) {
  if (name.find('\0') != std::string::npos) return true;
  struct stat info {};
  return ::fstatat(folder_fd, name.c_str(), &info, 0) != 0;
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

CandidateName first_free_candidate(int folder_fd, const std::filesystem::path& folder,
                                   const std::string& file_name, std::uint64_t from) {
  for (std::uint64_t n = from < 2 ? 1 : from;; n = n < 2 ? 2 : n + 1) {
    std::string name = numbered_name(file_name, n);
    const std::string looked_up = folder_fd == AT_FDCWD ? (folder / name).native() : name;
    if (is_free(folder_fd, looked_up)) {
      std::filesystem::path path = folder / name;
      return {std::move(name), std::move(path), n};
    }
  }
}

std::filesystem::path unique_destination_path(const std::filesystem::path& folder,
                                              const std::string& file_name) {
  return first_free_candidate(AT_FDCWD, folder, file_name, 1).path;
}

std::filesystem::path temporary_path_for(const std::filesystem::path& final_path) {
  return final_path.parent_path() / (final_path.stem().string() + ".part.mp3");
}

}  // namespace orvale_app_lib::download
