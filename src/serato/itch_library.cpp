/*
 * Turns a folder tree into planned crates, one per folder below the root, each named by joining
 * its folder path with "%%".
 */
#include "serato/itch_library.h"

namespace orvale_app_lib::serato::itch_library {

std::string crate_file_name(const std::vector<std::string>& segments) {
  std::string name;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    // Example: {"House", "Deep"} gives "House%%Deep.crate".
    if (i > 0) name += "%%";
    name += segments[i];
  }
  return name + ".crate";
}

void collect(media_library::MediaLibrary&& node, const std::vector<std::string>& segments,
             std::vector<PlannedCrate>& out) {
  // One copy of the path is reused: each child's name is pushed before its recursion and popped
  // after it.
  std::vector<std::string> child_segments = segments;
  for (auto& child : node.children) {
    child_segments.push_back(child.name);
    collect(std::move(child), child_segments, out);
    child_segments.pop_back();
  }
  if (segments.empty()) return;
  out.push_back({crate_file_name(segments), segments, std::move(node.tracks), node.read_error});
}

}  // namespace orvale_app_lib::serato::itch_library
