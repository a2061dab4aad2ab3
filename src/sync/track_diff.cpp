#include "sync/engine.h"

namespace orvale_app_lib::sync::engine {

namespace {

// The crate form of a track path, made in the path's own buffer unless
// backslashes had to be replaced.
std::string crate_form(std::string&& path) {
  std::string storage;
  const std::string_view form = serato::crate_file::uniform_track_name(path, storage);
  if (form.data() == storage.data()) return storage;
  path.erase(0, static_cast<std::size_t>(form.data() - path.data()));
  return std::move(path);
}

}  // namespace

PlannedTracks diff_planned_crate(std::vector<std::string> folder_tracks,
                                 const std::vector<std::string>& references) {
  PlannedTracks out;
  out.folder_tracks = std::move(folder_tracks);
  for (auto& track : out.folder_tracks) track = crate_form(std::move(track));
  if (references.empty()) return out;
  const std::unordered_set<std::string_view> in_folder(out.folder_tracks.begin(),
                                                       out.folder_tracks.end());
  for (const auto& reference : references) {
    std::string track = serato::crate_file::uniform_track_name(reference);
    if (!in_folder.contains(track)) out.extra_tracks.push_back(std::move(track));
  }
  return out;
}

std::vector<std::string> diff_tracks(const std::vector<std::string>& list,
                                     const std::unordered_set<std::string_view>& others) {
  std::vector<std::string> out;
  for (const auto& track : list)
    if (!others.contains(track)) out.push_back(track);
  return out;
}

}  // namespace orvale_app_lib::sync::engine
