#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace orvale_standin {

// The `data` of a resolve answer for a Spotify link of the made-up
// catalogue, or nothing when the link names nothing in it.
std::optional<nlohmann::ordered_json> resolve_link(const std::string& url);

// Whether the text looks like a Spotify track, album or playlist link.
bool is_spotify_link(const std::string& url);

}  // namespace orvale_standin
