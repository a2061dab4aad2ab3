/*
 * Counts over the MediaLibrary tree by recursing into children, one call per folder.
 */
#include "media_library/media_library.h"

namespace orvale_app_lib::media_library {

std::size_t MediaLibrary::total_number_of_tracks() const {
  std::size_t total = tracks.size();
  for (const auto& child : children) total += child.total_number_of_tracks();
  return total;
}

std::size_t MediaLibrary::total_number_of_directories() const {
  // A leaf adds 0, so a root with two empty sub-folders totals 2.
  std::size_t total = children.size();
  for (const auto& child : children) total += child.total_number_of_directories();
  return total;
}

}  // namespace orvale_app_lib::media_library
