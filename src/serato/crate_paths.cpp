#include "serato/crate_paths.h"

#include <climits>

#include "fs/file_io.h"
#include "serato/crate_file.h"

namespace orvale_app_lib::serato::crate_file {

namespace {

std::string without_final_slash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The bytes of `path` that lie past `folder` and its slash; npos when it does not lie below it.
std::size_t past_folder(std::string_view path, std::string_view folder) {
  if (folder == "/") return path.starts_with('/') ? 1 : std::string_view::npos;
  if (path.size() <= folder.size() || !path.starts_with(folder) || path[folder.size()] != '/')
    return std::string_view::npos;
  return folder.size() + 1;
}

std::string joined(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (!path.ends_with('/')) path.push_back('/');
  path.append(name);
  return path;
}

std::string real_path_of(const std::string& path) {
  auto real = fs::real_path(path);
  return real ? std::move(*real) : path;
}

}  // namespace

CratePaths CratePaths::of_library(const std::string& music_folder) {
  return CratePaths(music_folder, real_path_of(music_folder), platform::mount_table());
}

CratePaths::CratePaths(const std::string& music_folder, const std::string& real_music_folder,
                       std::vector<platform::MountEntry> mounts)
    : given_(without_final_slash(music_folder)), mounts_(std::move(mounts)) {
  auto place = platform::drive_place(without_final_slash(real_music_folder), mounts_);
  if (!place) return;
  drive_ = std::move(place->mount);
  below_top_ = std::move(place->from_top);
}

std::string CratePaths::crate_form(std::string path) const {
  if (const std::size_t past = past_folder(path, given_); past != std::string::npos) {
    // Most tracks lie in the music folder: at most one edit in the path's own buffer.
    if (drive_ && below_top_.empty()) {
      path.erase(0, past);
    } else if (drive_) {
      path.replace(0, past - 1, below_top_);
    }
  } else if (path.starts_with('/')) {
    if (auto place = platform::drive_place(path, mounts_)) path = std::move(place->from_top);
  }
  std::string storage;
  const std::string_view form = uniform_track_name(path, storage);
  if (form.data() == storage.data()) return storage;
  path.erase(0, static_cast<std::size_t>(form.data() - path.data()));
  return path;
}

std::optional<std::string> CratePaths::file_of(std::string_view listed) const {
  if (listed.starts_with('/')) return std::string(listed);
  if (!drive_) return std::nullopt;
  // Below the music folder, the file is named through the folder as given,
  // so that it stays inside it whatever links lead there.
  if (below_top_.empty()) return joined(given_, listed);
  if (const std::size_t past = past_folder(listed, below_top_); past != std::string::npos)
    return joined(given_, listed.substr(past));
  return platform::path_on_drive(*drive_, listed, mounts_);
}

}  // namespace orvale_app_lib::serato::crate_file
