/*
 * Puts a folder's tracks into the form crates list them in and finds the tracks in one list that
 * another lacks. `diff_planned_crate` converts the folder tracks, then reports any crate reference
 * not among them as an extra track.
 */
#include "sync/engine.h"

namespace orvale_app_lib::sync::engine {

PlannedTracks diff_planned_crate(std::vector<std::string> folder_tracks,
                                 const std::vector<std::string>& references,
                                 const serato::crate_file::CratePaths& paths) {
  PlannedTracks out;
  out.folder_tracks = std::move(folder_tracks);
  for (auto& track : out.folder_tracks) track = paths.crate_form(std::move(track));
  // With no references there are no extras, and no set is built.
  if (references.empty()) return out;
  // The views point into `out.folder_tracks`, which the loop below leaves alone, so they stay
  // valid.
  const std::unordered_set<std::string_view> in_folder(out.folder_tracks.begin(),
                                                       out.folder_tracks.end());
  for (const auto& reference : references) {
    std::string track = paths.crate_form(reference);
    // Both sides are compared in crate form, so one track written two ways still matches.
    if (!in_folder.contains(track)) out.extra_tracks.push_back(std::move(track));
  }
  return out;
}

std::vector<std::string> diff_tracks(const std::vector<std::string>& list,
                                     const std::unordered_set<std::string_view>& others) {
  std::vector<std::string> out;
  // The order and duplicates of `list` are kept.
  for (const auto& track : list)
    if (!others.contains(track)) out.push_back(track);
  return out;
}

}  // namespace orvale_app_lib::sync::engine
