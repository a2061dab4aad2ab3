#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#include "fs/drive_system_folder.h"
#include "fs/file_io.h"
#include "fs/folder_entries.h"
#include "fs/look_up.h"
#include "fs/read_error.h"
#include "fs/unique_fd.h"
#include "media_library/media_library.h"
#include "text/utf8_lossy.h"

namespace orvale_app_lib::media_library {

namespace {

using FolderId = std::pair<dev_t, ino_t>;

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Paths stay plain text during the walk: parsing each one into components
// would cost more than listing the folders.
struct Entry {
  std::string path;
  std::size_t name_at = 0;  // where the entry's own name begins in `path`
  std::string name;
  bool is_folder = false;
  FolderId id{};
  int read_error = 0;  // a folder whose own entry could not be looked up

  // The name's bytes as listed, to open the entry from its folder.
  const char* listed_name() const { return path.c_str() + name_at; }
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

// Regular files and folders of the folder open at `folder`, links followed,
// in listing order. A listing cut short by an error, any error, is no
// listing at all: what it did not list is not known to be gone.
Listing list_folder(int folder, const std::string& path, char* buffer) {
  Listing listing;
  fs::FolderEntries listed(folder, buffer);
  while (const dirent64* found = listed.next()) {
    const std::string_view name = found->d_name;
    const unsigned char type = found->d_type;
    // Only tracks and folders are kept, and only folders need their name.
    if (type == DT_REG && !is_track_name(name)) continue;
    if (type != DT_REG && type != DT_DIR && type != DT_LNK && type != DT_UNKNOWN) continue;
    Entry entry;
    if (type != DT_REG) {
      // Looked up from the open folder: the kernel need not walk the whole path again.
      const fs::LookUp seen = fs::look_up_at(folder, found->d_name);
      // A link that leads nowhere (or round in a loop) is neither a track nor a folder.
      if (seen.is(fs::Kind::broken_link)) continue;
      if (seen.failed() || seen.absent()) {
        // Listed, so there: gone since is not known to be gone for good.
        const int err = seen.failed() ? seen.error() : ENOENT;
        // A folder listed as one keeps its place; an entry of unknown kind
        // may be a track or a folder, so the listing is not whole.
        if (type != DT_DIR) {
          listing.error = err;
          break;
        }
        if (fs::is_drive_system_folder(name)) continue;
        entry.is_folder = true;
        entry.read_error = err;
        entry.name = text::utf8_lossy(name);
      } else if (seen.is(fs::Kind::folder)) {
        if (fs::is_drive_system_folder(name)) continue;
        entry.is_folder = true;
        entry.id = {seen.status().st_dev, seen.status().st_ino};
        // An entry's own name is its path's last component.
        entry.name = text::utf8_lossy(name);
      } else if (!seen.is(fs::Kind::file) || !is_track_name(name)) {
        continue;
      }
    }
    entry.path = join(path, name);
    entry.name_at = entry.path.size() - name.size();
    listing.entries.push_back(std::move(entry));
  }
  if (!listing.error) listing.error = listed.error();
  if (listing.error) listing.entries.clear();
  return listing;
}

// The identity of the folder to leave out, links followed; nothing when no
// folder has the path. A look-up that failed leaves out nothing known: its
// errno, for the scan to fail.
struct LeaveOut {
  std::optional<FolderId> id;
  int error = 0;
};
LeaveOut leave_out_of(const std::filesystem::path& folder) {
  if (folder.empty()) return {};
  const fs::LookUp found = fs::look_up(folder);
  if (found.failed()) return {std::nullopt, found.error()};
  if (!found.is(fs::Kind::folder)) return {};
  return {FolderId{found.status().st_dev, found.status().st_ino}, 0};
}

// The open folder's identity; nothing when it cannot be read, which only
// leaves a link back to it to be met one level later.
std::optional<FolderId> folder_id(int folder) {
  const fs::LookUp found = fs::look_up_fd(folder, {});
  if (found.failed()) return {};
  return FolderId{found.status().st_dev, found.status().st_ino};
}

class Walk {
 public:
  Walk(bool sort, std::optional<FolderId> leave_out)
      : sort_(sort), leave_out_(leave_out), buffer_(fs::FolderEntries::new_buffer()) {}

  // Every folder below is opened from its parent's descriptor, never by its
  // path: a drive lazily unmounted midway leaves the path leading to the
  // empty folder beneath, while the walk goes on over the drive it began on.
  // Only the folders on the current way down are remembered: a link back up
  // to one of them is left out, while a folder reached through two separate
  // routes is walked (and planned) twice.
  void fill(MediaLibrary& node, int folder, const std::string& path, std::optional<FolderId> id) {
    // One buffer serves every folder: each listing ends before the next begins.
    Listing listing = list_folder(folder, path, buffer_.get());
    if (listing.error) {
      node.read_error = listing.error;
      return;
    }
    if (id) way_down_.push_back(*id);
    std::vector<Entry>& entries = listing.entries;
    // A path made of valid UTF-8 pieces is valid: the folder's is checked once.
    const bool folder_valid = path.starts_with('/') && fs::is_valid_utf8(path);
    for (Entry& entry : entries)
      if (!entry.is_folder) node.tracks.push_back(track_text(std::move(entry), folder_valid));
    if (sort_) sort_tracks(node.tracks, folder_valid ? entries_prefix(path) : 0);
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
      // Listed, so there: a folder that then cannot be opened, even as
      // "not found", is one whose tracks are not known.
      const fs::UniqueFd below(::openat(folder, entry.listed_name(), kFolderFlags));
      if (below.get() < 0) {
        child.read_error = errno;
      } else {
        fill(child, below.get(), entry.path, entry.id);
      }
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

  // The tracks of one folder all begin with its path: only what follows it
  // can tell them apart.
  static void sort_tracks(std::vector<std::string>& tracks, std::size_t common) {
    std::stable_sort(
        tracks.begin(), tracks.end(), [common](const std::string& a, const std::string& b) {
          return std::string_view(a).substr(common) < std::string_view(b).substr(common);
        });
  }

  // How many bytes every track path of the folder begins with.
  static std::size_t entries_prefix(const std::string& path) {
    return path.empty() || path.back() == '/' ? path.size() : path.size() + 1;
  }

  // The listed path itself when it is absolute and valid UTF-8, as it nearly always is.
  std::string track_text(Entry&& entry, bool folder_valid) {
    std::string& path = entry.path;
    if (folder_valid)
      return fs::is_valid_utf8(std::string_view(path).substr(entry.name_at))
                 ? std::move(path)
                 : text::utf8_lossy(path);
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
  fs::FolderEntries::Buffer buffer_;
};

}  // namespace

void collect_all(MediaLibrary& node, const std::filesystem::path& folder, bool sort_alphabetically,
                 const std::filesystem::path& leave_out) {
  const fs::UniqueFd opened(::open(folder.c_str(), kFolderFlags));
  if (opened.get() < 0) {
    const int err = errno;
    if (!fs::means_gone(err)) node.read_error = err;
    return;
  }
  const LeaveOut left_out = leave_out_of(leave_out);
  if (left_out.error) {
    node.leave_out_error = left_out.error;
    return;
  }
  Walk(sort_alphabetically, left_out.id)
      .fill(node, opened.get(), folder.native(), folder_id(opened.get()));
}

MediaLibrary scan(const std::filesystem::path& music_folder, bool sort_alphabetically,
                  const std::filesystem::path& leave_out) {
  MediaLibrary root;
  root.name = std::string(1, '.');
  collect_all(root, music_folder, sort_alphabetically, leave_out);
  return root;
}

MediaLibrary scan(const fs::OpenFolder& music_folder, bool sort_alphabetically,
                  const std::filesystem::path& leave_out) {
  MediaLibrary root;
  root.name = std::string(1, '.');
  // An open of its own, to list from the start whatever the held one has read.
  const fs::UniqueFd opened(::openat(music_folder.fd(), ".", kFolderFlags));
  if (opened.get() < 0) {
    root.read_error = errno;
    return root;
  }
  const LeaveOut left_out = leave_out_of(leave_out);
  if (left_out.error) {
    root.leave_out_error = left_out.error;
    return root;
  }
  Walk(sort_alphabetically, left_out.id)
      .fill(root, opened.get(), music_folder.path().native(), folder_id(opened.get()));
  return root;
}

}  // namespace orvale_app_lib::media_library
