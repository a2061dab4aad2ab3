#pragma once

#include <string>

#include "account/account_state.h"
#include "download/spotify/spotify_track.h"
#include "error/result.h"

namespace orvale_app_lib::commands {

// The link goes to the service exactly as the page sent it.
Result<download::spotify::SpotifyLoadResult> spotify_load_url(account::AccountState& account,
                                                              const std::string& url);

}  // namespace orvale_app_lib::commands
