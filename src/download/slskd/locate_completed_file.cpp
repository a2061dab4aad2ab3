#include "download/slskd/locate_completed_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>

#include "fs/file_io.h"

namespace orvale_app_lib::download::slskd {

namespace stdfs = std::filesystem;

namespace {

// slskd does not overwrite: when the name is taken in its downloads folder it
// stores the file as "<stem>_<ticks><extension>" instead.
bool is_sought_name(const std::string& name, const std::string& sought) {
  if (name == sought) return true;
  const stdfs::path sought_path{sought};
  const std::string stem = sought_path.stem().string() + "_";
  const std::string extension = sought_path.extension().string();
  if (name.size() <= stem.size() + extension.size() || name.compare(0, stem.size(), stem) != 0 ||
      name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
    return false;
  for (std::size_t i = stem.size(); i < name.size() - extension.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

std::int64_t nanoseconds(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

struct Entry {
  stdfs::path path;
  struct stat status;
};

// The plain files of such names directly in `folder`, read without
// following a link.
std::vector<Entry> entries_named(const stdfs::path& folder, const std::string& sought) {
  std::vector<Entry> found;
  struct stat folder_status {};
  if (sought.empty() || ::lstat(folder.c_str(), &folder_status) != 0 ||
      !S_ISDIR(folder_status.st_mode))
    return found;
  std::error_code ec;
  for (stdfs::directory_iterator it(folder, ec); !ec && it != stdfs::directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!is_sought_name(name, sought) || !fs::is_valid_utf8(name)) continue;
    Entry e{it->path(), {}};
    if (::lstat(e.path.c_str(), &e.status) != 0 || !S_ISREG(e.status.st_mode)) continue;
    found.push_back(std::move(e));
  }
  return found;
}

FileStamp stamp_of(const struct stat& s) {
  return {static_cast<std::uint64_t>(s.st_dev), static_cast<std::uint64_t>(s.st_ino),
          nanoseconds(s.st_ctim), nanoseconds(s.st_mtim), static_cast<std::uint64_t>(s.st_size)};
}

}  // namespace

std::vector<FileStamp> stamps_of_files_named(const stdfs::path& folder, const std::string& name) {
  std::vector<FileStamp> stamps;
  for (const Entry& e : entries_named(folder, name)) stamps.push_back(stamp_of(e.status));
  return stamps;
}

std::vector<stdfs::path> locate_completed_file(const stdfs::path& folder,
                                               const SoughtFile& sought) {
  const std::int64_t earliest_ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(
          std::chrono::file_clock::to_sys(sought.earliest).time_since_epoch())
          .count();
  std::vector<stdfs::path> found;
  for (const Entry& e : entries_named(folder, sought.name)) {
    if (nanoseconds(e.status.st_mtim) < earliest_ns) continue;
    if (std::find(sought.before.begin(), sought.before.end(), stamp_of(e.status)) !=
        sought.before.end())
      continue;
    if (sought.bytes && static_cast<std::uint64_t>(e.status.st_size) != *sought.bytes) continue;
    found.push_back(e.path);
  }
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace orvale_app_lib::download::slskd
