#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "fs/drive_system_folder.h"
#include "fs/file_io.h"
#include "fs/read_error.h"
#include "media_library/media_library.h"
#include "text/utf8_lossy.h"

namespace orvale_app_lib::media_library {

namespace {

using FolderId = std::pair<dev_t, ino_t>;

// Paths stay plain text during the walk: parsing each one into components
// would cost more than listing the folders.
struct Entry {
  std::string path;
  std::string name;
  bool is_folder = false;
  FolderId id{};
  int read_error = 0;  // a folder whose own entry could not be looked up
};

// A folder's tracks and folders, or the error that kept them from being known.
struct Listing {
  std::vector<Entry> entries;
  int error = 0;
};

std::string join(const std::string& folder, std::string_view name) {
  std::string text;
  text.reserve(folder.size() + 1 + name.size());
  text = folder;
  if (!text.empty() && text.back() != '/') text.push_back('/');
  text.append(name);
  return text;
}

// A folder that is gone lists nothing, as an empty one does; one that is
// there but cannot be read lists its error, and a listing cut short by one is
// no listing at all.
int listing_error(int err) { return fs::means_gone(err) ? 0 : err; }

// Regular files and folders of one folder, links followed, in listing order.
Listing list_folder(const std::string& folder) {
  Listing listing;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) {
    listing.error = listing_error(errno);
    return listing;
  }
  for (;;) {
    errno = 0;
    const dirent* found = ::readdir(dir);
    if (!found) {
      listing.error = listing_error(errno);
      break;
    }
    const std::string_view name = found->d_name;
    if (name == "." || name == "..") continue;
    // Only tracks and folders are kept, and only folders need their name.
    Entry entry;
    if (found->d_type == DT_REG && !is_track_name(name)) continue;
    if (found->d_type != DT_REG) {
      // Looked up from the open folder: the kernel need not walk the whole path again.
      struct stat st;
      if (::fstatat(::dirfd(dir), found->d_name, &st, 0) != 0) {
        const int err = listing_error(errno);
        if (err == 0) continue;
        // A folder listed as one keeps its place; an entry of unknown kind
        // may be a track or a folder, so the listing is not whole.
        if (found->d_type != DT_DIR) {
          listing.error = err;
          break;
        }
        if (fs::is_drive_system_folder(name)) continue;
        entry.is_folder = true;
        entry.read_error = err;
        entry.name = text::utf8_lossy(name);
      } else if (S_ISDIR(st.st_mode)) {
        if (fs::is_drive_system_folder(name)) continue;
        entry.is_folder = true;
        entry.id = {st.st_dev, st.st_ino};
        // An entry's own name is its path's last component.
        entry.name = text::utf8_lossy(name);
      } else if (!S_ISREG(st.st_mode) || !is_track_name(name)) {
        continue;
      }
    }
    entry.path = join(folder, name);
    listing.entries.push_back(std::move(entry));
  }
  ::closedir(dir);
  if (listing.error) listing.entries.clear();
  return listing;
}

// The folder's identity, links followed; nothing when it cannot be read.
std::optional<FolderId> folder_id(const std::filesystem::path& folder) {
  struct stat st;
  if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  return FolderId{st.st_dev, st.st_ino};
}

class Walk {
 public:
  Walk(bool sort, std::optional<FolderId> leave_out) : sort_(sort), leave_out_(leave_out) {}

  // Only the folders on the current way down are remembered: a link back up
  // to one of them is left out, while a folder reached through two separate
  // routes is walked (and planned) twice.
  void fill(MediaLibrary& node, const std::string& folder, std::optional<FolderId> id) {
    Listing listing = list_folder(folder);
    if (listing.error) {
      node.read_error = listing.error;
      return;
    }
    if (id) way_down_.push_back(*id);
    std::vector<Entry>& entries = listing.entries;
    for (Entry& entry : entries)
      if (!entry.is_folder) node.tracks.push_back(track_text(std::move(entry.path)));
    if (sort_) std::stable_sort(node.tracks.begin(), node.tracks.end());
    for (const Entry& entry : entries) {
      if (!entry.is_folder) continue;
      MediaLibrary child;
      child.name = entry.name;
      if (entry.read_error) {
        child.read_error = entry.read_error;
        node.children.push_back(std::move(child));
        continue;
      }
      if (on_way_down(entry.id) || entry.id == leave_out_) continue;
      fill(child, entry.path, entry.id);
      node.children.push_back(std::move(child));
    }
    if (sort_) {
      std::stable_sort(
          node.children.begin(), node.children.end(),
          [](const MediaLibrary& a, const MediaLibrary& b) { return a.name < b.name; });
    }
    if (id) way_down_.pop_back();
  }

 private:
  bool on_way_down(const FolderId& id) const {
    return std::find(way_down_.begin(), way_down_.end(), id) != way_down_.end();
  }

  // The listed path itself when it is absolute and valid UTF-8, as it nearly always is.
  std::string track_text(std::string path) {
    if (path.starts_with('/'))
      return fs::is_valid_utf8(path) ? std::move(path) : text::utf8_lossy(path);
    if (!cwd_) {
      std::error_code ec;
      cwd_ = std::filesystem::current_path(ec);
      if (ec) cwd_ = std::filesystem::path();
    }
    if (cwd_->empty()) return text::utf8_lossy(path);
    return text::utf8_lossy((*cwd_ / path).native());
  }

  const bool sort_;
  const std::optional<FolderId> leave_out_;
  std::vector<FolderId> way_down_;
  std::optional<std::filesystem::path> cwd_;
};

}  // namespace

void collect_all(MediaLibrary& node, const std::filesystem::path& folder, bool sort_alphabetically,
                 const std::filesystem::path& leave_out) {
  Walk(sort_alphabetically, folder_id(leave_out)).fill(node, folder.native(), folder_id(folder));
}

MediaLibrary scan(const std::filesystem::path& music_folder, bool sort_alphabetically,
                  const std::filesystem::path& leave_out) {
  MediaLibrary root;
  root.name = std::string(1, '.');
  collect_all(root, music_folder, sort_alphabetically, leave_out);
  return root;
}

}  // namespace orvale_app_lib::media_library
