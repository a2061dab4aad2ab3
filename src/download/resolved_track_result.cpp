/*
 * Builds the rows of a batch download's answer. It makes the fixed rows for tracks no source
 * finished, adds a note to a row whose file was saved under another name, and produces the JSON
 * form sent to the page, where the source enum becomes its name text.
 */
#include "download/resolved_track_result.h"

#include <filesystem>

#include "download/finishing/listed_spelling.h"
#include "json/json_write.h"
#include "text/utf8_lossy.h"

namespace orvale_app_lib::download {

const char* track_source_name(TrackSource source) {
  switch (source) {
    case TrackSource::soulseek:
      return "soulseek";
    case TrackSource::youtube:
      return "youtube";
    case TrackSource::not_found:
      // not_found breaks out of the switch, so it and any value outside the three listed all reach
      // the same "not_found" return.
      break;
  }
  return "not_found";
}

ResolvedTrackResult not_found_result(std::string title, std::string artist) {
  ResolvedTrackResult r;
  r.title = std::move(title);
  r.artist = std::move(artist);
  r.source = TrackSource::not_found;
  r.status = "Não encontrada no Soulseek nem no YouTube.";
  return r;
}

ResolvedTrackResult unfinished_result(std::string title, std::string artist, TrackSource source,
                                      std::string status) {
  ResolvedTrackResult r;
  r.title = std::move(title);
  r.artist = std::move(artist);
  r.source = source;
  r.status = std::move(status);
  return r;
}

void name_the_kept_file(ResolvedTrackResult& row, const std::string& plain_name) {
  if (!row.file_path) return;
  const std::filesystem::path kept_path(*row.file_path);
  const std::string kept = kept_path.filename().string();
  // A file kept under the plain name needs no note. Only a row whose file ended up with a
  // different name gets the sentence appended to its status.
  if (kept == plain_name) return;
  // The file that was there, as the folder spells it: on a drive that
  // ignores letter case it may differ from the name this track was given.
  const std::string there =
      listed_spelling(kept_path.parent_path(), plain_name).value_or(plain_name);
  // The note is appended after the existing status, with a leading space, so a status such as a
  // quality message stays first.
  row.status += " J\u00e1 havia um arquivo \"" + text::utf8_lossy(there) +
                "\" na pasta; este foi salvo como \"" + kept + "\".";
}

nlohmann::ordered_json resolved_track_result_to_json(const ResolvedTrackResult& r) {
  nlohmann::ordered_json j;
  j["title"] = r.title;
  j["artist"] = r.artist;
  j["source"] = track_source_name(r.source);
  j["quality_label"] = r.quality_label;
  j["file_path"] = json_write::or_null(r.file_path);
  j["status"] = r.status;
  return j;
}

}  // namespace orvale_app_lib::download
