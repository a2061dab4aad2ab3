#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace orvale_app_lib::library {

// One synced track as the service receives it.
struct LibraryTrackPayload {
  std::string path;
  std::string title;
  std::string artist;
  std::optional<std::string> album;
  std::optional<std::uint64_t> duration_secs;
  std::vector<std::string> source_path;
  std::uint64_t file_size = 0;

  bool operator==(const LibraryTrackPayload&) const = default;
};

// Service form, camelCase keys.
nlohmann::ordered_json library_track_to_service(const LibraryTrackPayload& track);

// The payload of the track listed as `path`, read from `file`, where it lies;
// nothing when the file cannot be found or opened. Unreadable tags fall back
// to the file name.
std::optional<LibraryTrackPayload> build_track_payload(const std::string& path,
                                                       const std::string& file,
                                                       const std::vector<std::string>& source_path);

}  // namespace orvale_app_lib::library
