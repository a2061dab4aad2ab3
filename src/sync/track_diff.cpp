#include "sync/engine.h"

namespace orvale_app_lib::sync::engine {

PlannedTracks diff_planned_crate(const serato::itch_library::PlannedCrate& crate,
                                 const std::vector<std::string>& references) {
  PlannedTracks out;
  out.folder_tracks.reserve(crate.tracks.size());
  for (const auto& track : crate.tracks)
    out.folder_tracks.push_back(serato::crate_file::uniform_track_name(track));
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
