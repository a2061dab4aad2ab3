/*
 * Answers resolve requests for links into a small fixed catalogue of tracks and collections, held
 * in static tables built on first use. resolve matches the link against a pattern to get its kind
 * and id. A track link is then looked up among the tracks. Any other kind is looked up among the
 * collections, whose track_indexes point into the tracks table. Each track found becomes JSON
 * through track_json. A malformed link gets 400 and an unknown one 404, each with an error text;
 * an unreadable collection gets 403 with an empty object.
 */
#include "devservice/catalogue.h"

#include <regex>
#include <vector>

namespace orvale_standin {

namespace {

// One catalogue entry: in track_json an unset track_number, year or isrc comes out as JSON null,
// while a null album leaves its key out.
struct Track {
  const char* id;
  const char* title;
  std::vector<const char*> artists;
  const char* album;  // null leaves the key out, as a broken answer would
  unsigned duration_ms;
  std::optional<unsigned> track_number;
  std::optional<int> year;
  const char* isrc;  // may be null
};

// Built once on first call as a function-local static, so every later call shares the same vector;
// collections refer to entries by position here, so reordering changes what each collection holds.
const std::vector<Track>& tracks() {
  static const std::vector<Track> all = {
      {"0StandInTrack000000001",
       "Noite em Lisboa",
       {"Maré Alta"},
       "Costa Azul",
       214000,
       1,
       2021,
       "ZZOR12100001"},
      {"0StandInTrack000000002",
       "Batida do Porto",
       {"Maré Alta", "DJ Farol"},
       "Costa Azul",
       198500,
       2,
       2021,
       "ZZOR12100002"},
      {"0StandInTrack000000003",
       "Areia Quente",
       {"Maré Alta"},
       "Costa Azul",
       241000,
       3,
       2021,
       nullptr},
      {"0StandInTrack000000004",
       "Luz da Cidade",
       {"Vila Neon"},
       "Luz da Cidade",
       187000,
       1,
       2023,
       "ZZOR12300004"},
      {"0StandInTrack000000005",
       "Sem Fim",
       {"Vila Neon", "Coro Sul"},
       "Horizonte",
       305000,
       std::nullopt,
       std::nullopt,
       nullptr},
      {"0StandInTrack000000006", "Faixa Perdida", {"Vila Neon"}, nullptr, 200000, 1, 2024, nullptr},
  };
  return all;
}

// Each track_indexes entry must stay below tracks().size(), because resolve reads them with
// operator[].
struct Collection {
  const char* kind;
  const char* id;
  std::vector<int> track_indexes;
  bool readable = true;  // a private playlist is refused without a reason
};

// A collection with an empty track_indexes, like the second playlist, resolves to 200 with an
// empty tracks array.
const std::vector<Collection>& collections() {
  static const std::vector<Collection> all = {
      {"album", "0StandInAlbum000000001", {0, 1, 2}},
      {"playlist", "0StandInPlaylist000001", {3, 1, 4}},
      {"playlist", "0StandInPlaylist000002", {}},
      {"album", "0StandInAlbum000000002", {3, 5}},
      {"playlist", "0StandInPlaylist000003", {0}, false},
      // A batch: on the slskd stand-in, on it too, only on the yt-dlp
      // stand-in's YouTube (Soulseek has a karaoke copy), on neither (its
      // Soulseek transfer errors).
      {"playlist", "0StandInPlaylist000004", {0, 3, 4, 1}},
  };
  return all;
}

// ordered_json keeps insertion order, so the body lists id, title, artists, album when present,
// durationMs, trackNumber, year, isrc and coverUrl in that order.
nlohmann::ordered_json track_json(const Track& t) {
  nlohmann::ordered_json j;
  j["id"] = t.id;
  j["title"] = t.title;
  j["artists"] = nlohmann::ordered_json::array();
  for (const char* a : t.artists) j["artists"].push_back(a);
  if (t.album) j["album"] = t.album;
  j["durationMs"] = t.duration_ms;
  j["trackNumber"] = t.track_number ? nlohmann::ordered_json(*t.track_number) : nullptr;
  j["year"] = t.year ? nlohmann::ordered_json(*t.year) : nullptr;
  j["isrc"] = t.isrc ? nlohmann::ordered_json(t.isrc) : nullptr;
  j["coverUrl"] = nullptr;
  return j;
}

const std::regex& link_pattern() {
  static const std::regex re(
      R"(^https?://open\.spotify\.com/(?:intl-[a-z]{2}/)?(track|album|playlist)/([A-Za-z0-9]+)(?:[?#].*)?$)");
  return re;
}

nlohmann::ordered_json refusal(const char* message) {
  return nlohmann::ordered_json{{"error", message}};
}

}  // namespace

// regex_match needs the whole link to match, so a trailing slash or an extra path segment yields
// 400.
ResolveAnswer resolve(const std::string& url) {
  std::smatch m;
  if (!std::regex_match(url, m, link_pattern()))
    return {400, refusal("Link do Spotify inv\xC3\xA1lido.")};
  const std::string kind = m[1];
  const std::string id = m[2];
  // Built before the lookup so that both the track branch and the collection branch can return it.
  const ResolveAnswer not_found{404, refusal("N\xC3\xA3o encontramos esse link no Spotify.")};
  nlohmann::ordered_json data;
  data["kind"] = kind;
  data["tracks"] = nlohmann::ordered_json::array();
  // A track link is searched only among tracks, and its data holds exactly that one track.
  if (kind == "track") {
    for (const auto& t : tracks()) {
      if (id == t.id) {
        data["tracks"].push_back(track_json(t));
        return {200, {{"data", data}}};
      }
    }
    return not_found;
  }
  // A collection matches only when kind and id both agree, so an album id sent with the playlist
  // kind is not found.
  for (const auto& c : collections()) {
    if (kind != c.kind || id != c.id) continue;
    // This check comes before any track is added, and its body has no error key, unlike the 400
    // and 404 answers.
    if (!c.readable) return {403, nlohmann::ordered_json::object()};
    for (int i : c.track_indexes) data["tracks"].push_back(track_json(tracks()[i]));
    return {200, {{"data", data}}};
  }
  return not_found;
}

}  // namespace orvale_standin
