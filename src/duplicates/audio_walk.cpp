#include "duplicates/audio_walk.h"

#include <dirent.h>
#include <fcntl.h>

#include <array>
#include <utility>

#include "duplicates/unicode_text.h"
#include "fs/apple_double.h"
#include "fs/drive_system_folder.h"
#include "fs/file_io.h"
#include "fs/folder_entries.h"
#include "fs/look_up.h"
#include "fs/read_error.h"
#include "fs/unique_fd.h"
#include "text/utf8_lossy.h"

namespace orvale_app_lib::duplicates {

namespace {

constexpr std::array<std::string_view, 6> kAudioExtensions = {"mp3", "wav", "ogg",
                                                              "aif", "aac", "alac"};

using FolderId = std::pair<dev_t, ino_t>;

std::string join(const std::string& folder, const char* name) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

class Walk {
 public:
  Walk(std::vector<std::string>& files, const ScanProgress& progress)
      : files_(files), progress_(progress) {}

  void folder(const std::string& path, FolderId id) {
    const fs::UniqueFd dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) {
      count_unreadable(errno);
      return;
    }
    // Only the folders on the way down count: a folder met again through
    // another link is walked again, a link back up ends there.
    way_down_.push_back(id);
    fs::FolderEntries entries(dir.get());
    while (const dirent64* entry = entries.next()) {
      const std::string_view name = entry->d_name;
      std::string child = join(path, entry->d_name);
      if (entry->d_type == DT_REG) {
        add_if_audio(std::move(child), name);
        continue;
      }
      const fs::LookUp seen = fs::look_up_at(dir.get(), entry->d_name);
      // A link that leads nowhere is neither audio nor a folder.
      if (seen.is(fs::Kind::broken_link)) continue;
      if (seen.failed() || seen.absent()) {
        // A folder, or what may be one, that could not be looked at: listed,
        // so gone since is not known to be gone.
        if (!fs::is_drive_system_folder(name))
          count_unreadable(seen.failed() ? seen.error() : ENOENT);
        continue;
      }
      if (seen.is(fs::Kind::folder)) {
        // The trash of the drive holds the copies this finder sent there.
        if (fs::is_drive_system_folder(name)) continue;
        const FolderId child_id{seen.status().st_dev, seen.status().st_ino};
        if (!on_way_down(child_id)) folder(child, child_id);
      } else if (seen.is(fs::Kind::file)) {
        add_if_audio(std::move(child), name);
      }
    }
    // The files listed before an error stay found; a listing broken off is
    // not whole, whatever its error ("not found" included).
    if (entries.error() != 0) ++unreadable_folders_;
    way_down_.pop_back();
  }

  std::size_t unreadable_folders() const { return unreadable_folders_; }

 private:
  // A folder that is gone holds nothing to find; one that is there but
  // cannot be read may hold anything.
  void count_unreadable(int err) {
    if (err != 0 && !fs::means_gone(err)) ++unreadable_folders_;
  }

  bool on_way_down(FolderId id) const {
    for (const auto& seen : way_down_)
      if (seen == id) return true;
    return false;
  }

  void add_if_audio(std::string path, std::string_view name) {
    if (!is_audio_file(path)) return;
    files_.push_back(std::move(path));
    if (!progress_) return;
    std::optional<std::string> file_name;
    if (fs::is_valid_utf8(name)) file_name = std::string(name);
    progress_(ScanPhase::discovering, files_.size(), 0, std::move(file_name));
  }

  std::vector<std::string>& files_;
  const ScanProgress& progress_;
  std::vector<FolderId> way_down_;
  std::size_t unreadable_folders_ = 0;
};

}  // namespace

std::string_view last_component(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const auto slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name == "." || name == "..") return {};
  return name;
}

bool is_audio_file(std::string_view path) {
  const std::string_view name = last_component(path);
  if (name.empty() || fs::is_apple_double_name(name)) return false;
  const std::string lower = unicode_lower(text::utf8_lossy(name));
  const std::string_view text = lower;
  for (std::string_view ext : kAudioExtensions) {
    if (text.size() > ext.size() && text.ends_with(ext) &&
        text[text.size() - ext.size() - 1] == '.')
      return true;
  }
  return false;
}

std::size_t collect_audio_files_into(const std::string& folder, std::vector<std::string>& files,
                                     const ScanProgress& progress) {
  const fs::LookUp found = fs::look_up(folder);
  if (found.failed()) return 1;
  if (!found.is(fs::Kind::folder)) return 0;
  Walk walk(files, progress);
  walk.folder(folder, {found.status().st_dev, found.status().st_ino});
  return walk.unreadable_folders();
}

}  // namespace orvale_app_lib::duplicates
