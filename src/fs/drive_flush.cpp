#include "fs/drive_flush.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "fs/unique_fd.h"

namespace orvale_app_lib::fs {

namespace {

constexpr long kFuseMagic = 0x65735546;

thread_local DriveFlush* active = nullptr;

std::mutex observer_mutex;
FlushObserver observer;

void observed(FlushStep step, const std::filesystem::path& path) {
  std::lock_guard lock(observer_mutex);
  if (observer) observer(step, path);
}

// A file system that keeps nothing to flush answers one of these.
bool nothing_to_flush(int error) {
  return error == EINVAL || error == EROFS || error == ENOTSUP || error == ENOSYS;
}

// fsync of a file or folder; one that is gone has nothing left to flush.
Result<void> fsync_path(const std::filesystem::path& path, FlushStep step) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW |
                                             (step == FlushStep::folder ? O_DIRECTORY : 0)));
  if (fd.get() < 0) {
    if (errno == ENOENT || errno == ELOOP || errno == ENOTDIR) return {};
    return AppError::from_errno(errno);
  }
  if (::fsync(fd.get()) != 0 && !nothing_to_flush(errno)) return AppError::from_errno(errno);
  observed(step, path);
  return {};
}

Result<void> syncfs_of(const std::filesystem::path& folder) {
  const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY));
  if (fd.get() < 0) return AppError::from_errno(errno);
  if (::syncfs(fd.get()) != 0 && !nothing_to_flush(errno)) return AppError::from_errno(errno);
  observed(FlushStep::drive, folder);
  return {};
}

std::filesystem::path folder_of(const std::filesystem::path& path) {
  std::filesystem::path folder = path.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

// A few files are cheaper flushed one by one than the whole drive, which
// waits for everything anyone wrote to it.
constexpr std::size_t kFewFiles = 16;

struct Drive {
  bool fuse = false;
  bool whole = false;
  std::filesystem::path a_folder;
  std::vector<std::filesystem::path> files;
};

Result<void> flush_drive(const Drive& drive) {
  if (!drive.fuse && (drive.whole || drive.files.size() > kFewFiles))
    return syncfs_of(drive.a_folder);
  Result<void> outcome;
  const auto keep_first_error = [&outcome](Result<void> step) {
    if (outcome.ok() && !step.ok()) outcome = std::move(step);
  };
  std::set<std::filesystem::path> folders;
  for (const auto& file : drive.files) {
    keep_first_error(fsync_path(file, FlushStep::file));
    folders.insert(folder_of(file));
  }
  // After the files: a name on the drive then leads to whole content.
  for (const auto& folder : folders) keep_first_error(fsync_path(folder, FlushStep::folder));
  return outcome;
}

template <typename Written>
Result<void> flush_all(const std::vector<Written>& written) {
  std::map<dev_t, Drive> drives;
  // Files on a drive that would not say what it is: each flushed on its own,
  // as on FUSE; one that cannot be is the failure.
  Drive unknown;
  unknown.fuse = true;
  std::set<std::filesystem::path> seen;
  // What each folder's drive is, asked once: a command that writes
  // thousands of files in one folder asks a FUSE daemon nothing per file.
  struct Place {
    bool known = false;
    dev_t device = 0;
    bool fuse = false;
  };
  std::map<std::filesystem::path, Place> places;
  for (const auto& [path, whole_drive] : written) {
    if (!seen.insert(path).second) continue;
    const std::filesystem::path folder = whole_drive ? path : folder_of(path);
    // On FUSE the folder of a rearranged drive, flushed as the folder of the files.
    const std::filesystem::path file = whole_drive ? folder / "." : path;
    auto [at, fresh] = places.try_emplace(folder);
    Place& place = at->second;
    if (fresh) {
      struct statfs fs_info {};
      struct stat st {};
      if (::statfs(folder.c_str(), &fs_info) == 0 && ::stat(folder.c_str(), &st) == 0)
        place = {true, st.st_dev, fs_info.f_type == kFuseMagic};
    }
    Drive& drive = place.known ? drives[place.device] : unknown;
    if (place.known) drive.fuse = place.fuse;
    if (drive.a_folder.empty()) drive.a_folder = folder;
    drive.whole |= whole_drive && place.known;
    drive.files.push_back(file);
  }
  Result<void> outcome;
  for (const auto& [device, drive] : drives) {
    Result<void> flushed = flush_drive(drive);
    if (outcome.ok() && !flushed.ok()) outcome = std::move(flushed);
  }
  Result<void> flushed = flush_drive(unknown);
  if (outcome.ok() && !flushed.ok()) outcome = std::move(flushed);
  return outcome;
}

}  // namespace

Result<void> note(const std::filesystem::path& path, bool whole_drive) {
  if (active) {
    active->written_.push_back({path, whole_drive});
    return {};
  }
  const std::vector<DriveFlush::Written> one{{path, whole_drive}};
  return flush_all(one);
}

Result<void> written(const std::filesystem::path& path) { return note(path, false); }

Result<void> rearranged(const std::filesystem::path& folder) { return note(folder, true); }

DriveFlush::DriveFlush() : outer_(active) {
  if (!outer_) active = this;
}

DriveFlush::~DriveFlush() {
  if (outer_) return;
  (void)flush();
  active = nullptr;
}

Result<void> DriveFlush::flush() {
  if (outer_) return {};
  std::vector<Written> written = std::move(written_);
  written_.clear();
  return flush_all(written);
}

void observe_flushes(FlushObserver new_observer) {
  std::lock_guard lock(observer_mutex);
  observer = std::move(new_observer);
}

}  // namespace orvale_app_lib::fs
