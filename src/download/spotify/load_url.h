#pragma once

#include <string>

#include "account/account_state.h"
#include "download/spotify/spotify_track.h"
#include "error/result.h"

namespace orvale_app_lib::download::spotify {

// Resolves a Spotify track, album or playlist link through the web service,
// sending the link exactly as given. One request per call, never retried.
Result<SpotifyLoadResult> load_url(account::AccountState& account, const std::string& link);

}  // namespace orvale_app_lib::download::spotify
