#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fs/open_folder.h"

namespace orvale_app_lib::media_library {

// One folder of the music folder: its own tracks and its sub-folders.
struct MediaLibrary {
  std::string name;
  std::vector<std::string> tracks;
  std::vector<MediaLibrary> children;
  // The error of a folder that is there but could not be listed whole; its
  // tracks and children are then unknown and left empty. 0 when it was read.
  int read_error = 0;
  // The root's alone: the look-up of the folder to leave out failed, so the
  // walk could not tell it from music and walked nothing.
  int leave_out_error = 0;

  // This folder's tracks plus those of every folder below it.
  std::size_t total_number_of_tracks() const;
  // Every folder below this one, at any depth; the folder itself not counted.
  std::size_t total_number_of_directories() const;
};

// The tree of the music folder; the root is named "." whatever the folder is called.
// Never fails: a folder that its parent lists but that cannot be listed
// whole (whatever the error, "not found" included) is a node with its
// read_error; only a music folder that is not there at all is an empty tree.
// The folder `leave_out` (Serato's own, which Serato keeps inside the music
// folder) is not walked wherever the walk meets it, links resolved.
MediaLibrary scan(const std::filesystem::path& music_folder, bool sort_alphabetically,
                  const std::filesystem::path& leave_out = {});
// The same for the music folder held open: every folder below is listed
// through it, on the drive it was opened on, and the track paths begin with
// the path it was opened at.
MediaLibrary scan(const fs::OpenFolder& music_folder, bool sort_alphabetically,
                  const std::filesystem::path& leave_out = {});
// Fills the node's tracks and children from the folder, recursively.
void collect_all(MediaLibrary& node, const std::filesystem::path& folder, bool sort_alphabetically,
                 const std::filesystem::path& leave_out = {});

// The last component of the path as text; empty when there is none.
std::string file_name_of(const std::filesystem::path& path);
// Whether a lower-cased file name ends in one of the audio or video extensions
// and is no AppleDouble companion.
bool is_media(std::string_view lower_case_name);
// is_media of the name lower-cased by the Unicode rules; the name's bytes may
// be any, as listed.
bool is_track_name(std::string_view name);

}  // namespace orvale_app_lib::media_library
