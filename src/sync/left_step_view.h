#pragma once

#include <string>

#include "media_library/media_library.h"
#include "serato/pending_move.h"

namespace orvale_app_lib::sync::engine {

// The scanned tree as it will be once a writing command finishes the rename
// that a kill left under its middle name: the folder or track under the name
// finishing gives it, its tracks' paths with it. A place the tree does not
// hold leaves the tree as it is.
void show_finished(media_library::MediaLibrary& tree, const std::string& music_folder,
                   bool sort_alphabetically, const serato::crate_references::LeftStep& left);

}  // namespace orvale_app_lib::sync::engine
