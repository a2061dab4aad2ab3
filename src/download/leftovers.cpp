#include "download/leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <ctime>
#include <optional>
#include <string_view>

#include "download/finishing/file_name.h"
#include "download/finishing/partial_file_record.h"
#include "fs/folder_entries.h"
#include "fs/look_up.h"
#include "fs/unique_fd.h"

namespace orvale_app_lib::download {

namespace stdfs = std::filesystem;

namespace {

// The folders of a Soulseek attempt, a single-link download and a batch's
// YouTube attempt: "<prefix><pid>-<UTC ms>", the first with an optional "-<n>".
constexpr std::string_view kTempPrefixes[] = {"orvale-slskd-", "orvale-yt-fallback-", "orvale-yt-"};

bool still_running(long pid) {
  if (pid == static_cast<long>(::getpid())) return true;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool is_number(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The pid in one of the program's temporary folder names.
std::optional<long> temp_folder_pid(std::string_view name) {
  for (std::string_view prefix : kTempPrefixes) {
    if (name.substr(0, prefix.size()) != prefix) continue;
    std::string_view rest = name.substr(prefix.size());
    const std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const std::string_view pid = rest.substr(0, dash);
    std::string_view time = rest.substr(dash + 1);
    if (const std::size_t again = time.find('-');
        again != std::string_view::npos && prefix == kTempPrefixes[0]) {
      if (!is_number(time.substr(again + 1))) return std::nullopt;
      time = time.substr(0, again);
    }
    long value = 0;
    if (!is_number(pid) || !is_number(time) ||
        std::from_chars(pid.data(), pid.data() + pid.size(), value).ec != std::errc() || value <= 0)
      return std::nullopt;
    return value;
  }
  return std::nullopt;
}

// FAT keeps times to 2 s.
constexpr std::time_t kTimeSlack = 2;
// A note of a file on a drive that never came back is not kept for ever.
constexpr std::time_t kLongestWait = 30 * 24 * 3600;

bool same_file(const struct stat& info, const RecordedPartialFile& record) {
  return info.st_dev == record.device && info.st_ino == record.inode;
}

// A file left behind on a drive that was mounted again has other numbers:
// it is known by its own kind of name, at the recorded path, last written
// while its step ran.
bool left_file_back(const struct stat& info, const RecordedPartialFile& record) {
  if (!record.left || !record.file.native().ends_with(kTemporarySuffix)) return false;
  const auto [made, left] = *record.left;
  return info.st_mtime + kTimeSlack >= made && info.st_mtime <= left + kTimeSlack;
}

// Whether the recorded file may still be there on a drive that is away: its
// folder is missing, cannot be read, or is on another drive than the file was.
bool may_come_back(const RecordedPartialFile& record, std::time_t note_time) {
  if (std::time(nullptr) - note_time > kLongestWait) return false;
  const fs::LookUp folder = fs::look_up(record.file.parent_path());
  if (folder.failed() || folder.absent()) return true;
  return folder.status().st_dev != record.device;
}

bool is_the_recorded_file(const fs::LookUp& found, const RecordedPartialFile& record) {
  if (!found.is(fs::Kind::file)) return false;
  if (record.only_empty && found.status().st_size != 0) return false;
  return same_file(found.status(), record) || left_file_back(found.status(), record);
}

// Each entry of a folder held open, by name; an error stops the round, which
// the next start takes up again.
template <typename Visit>
void for_each_entry(const stdfs::path& folder, const Visit& visit) {
  const fs::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return;
  fs::FolderEntries entries(fd.get());
  while (const struct dirent64* entry = entries.next()) visit(folder / entry->d_name);
}

void remove_recorded_files(const stdfs::path& records_folder) {
  for_each_entry(records_folder, [](const stdfs::path& note_path) {
    const auto record = read_partial_file_record(note_path);
    if (!record || (!record->left && still_running(record->pid))) return;
    const fs::LookUp note = fs::look_up(note_path, fs::Links::keep);
    if (!note.is(fs::Kind::file)) return;
    // A draft names nothing yet.
    if (record->file.empty()) {
      ::unlink(note_path.c_str());
      return;
    }
    const fs::LookUp found = fs::look_up(record->file, fs::Links::keep);
    if (found.failed()) return;  // the note waits for the drive
    if (found.absent() && may_come_back(*record, note.status().st_mtime)) return;
    // The note goes only with its file: one the drive would not let go is
    // tried again at the next start.
    if (is_the_recorded_file(found, *record) && ::unlink(record->file.c_str()) != 0 &&
        errno != ENOENT)
      return;
    ::unlink(note_path.c_str());
  });
}

void remove_temp_folders(const stdfs::path& temp_folder) {
  for_each_entry(temp_folder, [](const stdfs::path& path) {
    const auto pid = temp_folder_pid(path.filename().string());
    if (!pid || still_running(*pid)) return;
    const fs::LookUp found = fs::look_up(path, fs::Links::keep);
    if (!found.is(fs::Kind::folder) || found.status().st_uid != ::getuid()) return;
    std::error_code ignored;
    stdfs::remove_all(path, ignored);  // removes links, never what they point to
  });
}

}  // namespace

void remove_leftovers(const stdfs::path& records_folder, const stdfs::path& temp_folder) {
  if (!records_folder.empty()) remove_recorded_files(records_folder);
  if (!temp_folder.empty()) remove_temp_folders(temp_folder);
}

}  // namespace orvale_app_lib::download
