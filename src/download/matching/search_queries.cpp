/*
 * Uses only the first artist: artist "A", title "Song" and album "X" give "A Song X", then "A
 * Song", then "Song".
 */
#include "download/matching/search_queries.h"

namespace orvale_app_lib::download::matching {

std::vector<std::string> build_search_queries(const spotify::SpotifyTrack& track) {
  const std::string artist = track.artists.empty() ? std::string() : track.artists.front();
  const std::string artist_and_title = artist + " " + track.title;
  std::vector<std::string> queries;
  if (!track.album.empty()) queries.push_back(artist_and_title + " " + track.album);
  queries.push_back(artist_and_title);
  // The title alone comes last, as the widest search.
  queries.push_back(track.title);
  return queries;
}

}  // namespace orvale_app_lib::download::matching
