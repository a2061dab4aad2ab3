#pragma once

#include <string>

#include "download/spotify/spotify_track.h"

namespace orvale_app_lib::download {

// The one artist text of a track that both sources search for, that names and
// tags its file and that its result row shows: the artists joined by ", ", or
// "Artista desconhecido" when the service listed none.
std::string artist_text(const spotify::SpotifyTrack& track);

}  // namespace orvale_app_lib::download
