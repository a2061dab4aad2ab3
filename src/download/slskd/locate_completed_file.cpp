#include "download/slskd/locate_completed_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>

#include "fs/file_io.h"
#include "fs/folder_entries.h"
#include "fs/look_up.h"
#include "fs/unique_fd.h"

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
// following a link. A folder not there yet, or a link in its place, holds
// none; a folder or entry that cannot be read fails the look.
Result<std::vector<Entry>> entries_named(const stdfs::path& folder, const std::string& sought) {
  std::vector<Entry> found;
  if (sought.empty()) return found;
  const fs::LookUp there = fs::look_up(folder, fs::Links::keep);
  if (there.failed()) return fs::unreadable(folder, there.error());
  if (!there.is(fs::Kind::folder)) return found;
  fs::UniqueFd held(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (held.get() < 0) {
    // Removed or replaced by a link since the look: as if never there.
    if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) return found;
    return fs::unreadable(folder, errno);
  }
  fs::FolderEntries listing(held.get());
  while (const struct dirent64* entry = listing.next()) {
    const std::string name = entry->d_name;
    if (!is_sought_name(name, sought) || !fs::is_valid_utf8(name)) continue;
    const fs::LookUp file = fs::look_up_at(held.get(), name, fs::Links::keep);
    if (file.failed()) return fs::unreadable(folder / name, file.error());
    // Gone since the listing, a link, a folder or a FIFO: not a download.
    if (!file.is(fs::Kind::file)) continue;
    found.push_back({folder / name, file.status()});
  }
  if (listing.error() != 0) return fs::unreadable(folder, listing.error());
  return found;
}

FileStamp stamp_of(const struct stat& s) {
  return {static_cast<std::uint64_t>(s.st_dev), static_cast<std::uint64_t>(s.st_ino),
          nanoseconds(s.st_ctim), nanoseconds(s.st_mtim), static_cast<std::uint64_t>(s.st_size)};
}

}  // namespace

Result<std::vector<FileStamp>> stamps_of_files_named(const stdfs::path& folder,
                                                     const std::string& name) {
  ORVALE_ASSIGN(const auto entries, entries_named(folder, name));
  std::vector<FileStamp> stamps;
  for (const Entry& e : entries) stamps.push_back(stamp_of(e.status));
  return stamps;
}

Result<std::vector<stdfs::path>> locate_completed_file(const stdfs::path& folder,
                                                       const SoughtFile& sought) {
  const std::int64_t earliest_ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(
          std::chrono::file_clock::to_sys(sought.earliest).time_since_epoch())
          .count();
  ORVALE_ASSIGN(const auto entries, entries_named(folder, sought.name));
  std::vector<stdfs::path> found;
  for (const Entry& e : entries) {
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
