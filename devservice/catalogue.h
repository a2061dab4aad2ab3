#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace orvale_standin {

// The stand-in's whole answer to a resolve request: its status and body.
struct ResolveAnswer {
  int status;
  nlohmann::ordered_json body;
};

// Resolves a link of the made-up catalogue: `{"data": …}` for a known link;
// a refusal with an "error" text for a link that is not Spotify's or names
// nothing; a bare refusal for a private playlist.
ResolveAnswer resolve(const std::string& url);

}  // namespace orvale_standin
