/*
 * Joins a track's listed artists with ", " in the service's order, or falls back to a fixed text
 * when none are listed.
 */
#include "download/artist_text.h"

namespace orvale_app_lib::download {

std::string artist_text(const spotify::SpotifyTrack& track) {
  if (track.artists.empty()) return "Artista desconhecido";
  std::string text = track.artists.front();
  for (std::size_t i = 1; i < track.artists.size(); ++i) text += ", " + track.artists[i];
  return text;
}

}  // namespace orvale_app_lib::download
