#pragma once

#include <string>
#include <vector>

#include "media_library/media_library.h"

namespace orvale_app_lib::serato::itch_library {

// The crate planned from one folder below the music folder.
struct PlannedCrate {
  std::string file_name;              // segments joined by "%%", plus ".crate"
  std::vector<std::string> segments;  // folder names from the music folder down
  std::vector<std::string> tracks;    // the folder's own tracks, in tree order
  int read_error = 0;                 // the folder is there but could not be read

  bool operator==(const PlannedCrate&) const = default;
};

// The segments joined by "%%", plus ".crate".
std::string crate_file_name(const std::vector<std::string>& segments);

// Appends the planned crates of the node's subtree in post-order: sub-folders
// before their folder. The node itself gets a crate unless `segments` is empty.
// The tracks move from the tree into the crates.
void collect(media_library::MediaLibrary&& node, const std::vector<std::string>& segments,
             std::vector<PlannedCrate>& out);

}  // namespace orvale_app_lib::serato::itch_library
