/*
 * Updates the scanned media tree to show a rename left unfinished as if it had completed. It walks
 * from the tree's root through the folders above the pending name. For a folder, it renames that
 * child and rewrites the track paths below it. For a track, it adds the track under its final
 * name. All paths are joined onto the music folder as the caller spelled it.
 */
#include "sync/left_step_view.h"

#include <algorithm>

#include "sync/reorganize.h"
#include "text/utf8_lossy.h"

namespace orvale_app_lib::sync::engine {

namespace {

using media_library::MediaLibrary;

// A path below the folder as the scan spells it.
std::string joined(std::string folder, const std::string& name) {
  // Adds a slash only when one is missing, so "/m" and "/m/" both give "/m/x" for the name x.
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
  return folder + name;
}

void rename_tracks_below(MediaLibrary& node, const std::string& old_prefix,
                         const std::string& new_prefix) {
  // The prefixes end in a slash, so renaming "/m/A/" leaves a sibling track such as "/m/AB/x"
  // untouched.
  for (std::string& track : node.tracks)
    if (track.starts_with(old_prefix)) track = new_prefix + track.substr(old_prefix.size());
  for (MediaLibrary& child : node.children) rename_tracks_below(child, old_prefix, new_prefix);
}

MediaLibrary* child_named(MediaLibrary& node, const std::string& name) {
  const auto found = std::find_if(node.children.begin(), node.children.end(),
                                  [&](const MediaLibrary& child) { return child.name == name; });
  return found == node.children.end() ? nullptr : &*found;
}

}  // namespace

void show_finished(MediaLibrary& tree, const std::string& music_folder, bool sort_alphabetically,
                   const serato::crate_references::LeftStep& left) {
  const auto root = reorganize::normalize_lexically(music_folder);
  const auto below = reorganize::normalize_lexically(left.at).lexically_relative(root);
  // An empty relative path, or one starting with "..", is the music folder itself or lies outside
  // it, so nothing changes.
  if (below.empty() || *below.begin() == "..") return;
  // The middle name lies in the folder of both names.
  MediaLibrary* parent = &tree;
  std::string folder = music_folder;
  for (const std::string& segment : reorganize::relative_segments(below.parent_path())) {
    parent = child_named(*parent, segment);
    if (!parent) return;
    folder = joined(folder, segment);
  }
  const std::string old_name = text::utf8_lossy(left.at.filename().native());
  const std::string new_name = text::utf8_lossy(left.goes_to.filename().native());
  if (left.folder) {
    MediaLibrary* moved = child_named(*parent, old_name);
    if (!moved) return;
    moved->name = new_name;
    rename_tracks_below(*moved, joined(folder, old_name) + "/", joined(folder, new_name) + "/");
    // Names compare as bytes, and the stable sort keeps equal names in their earlier order.
    if (sort_alphabetically) {
      std::stable_sort(
          parent->children.begin(), parent->children.end(),
          [](const MediaLibrary& a, const MediaLibrary& b) { return a.name < b.name; });
    }
    return;
  }
  // Under its middle name a track is no track the scan lists.
  if (!media_library::is_track_name(left.goes_to.filename().native())) return;
  parent->tracks.push_back(joined(folder, new_name));
  if (sort_alphabetically) std::stable_sort(parent->tracks.begin(), parent->tracks.end());
}

}  // namespace orvale_app_lib::sync::engine
