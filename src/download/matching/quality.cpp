/*
 * Sorts a candidate into one of ten quality ranks from its extension, compared in lower case, and
 * its reported bit rate, with a label to show. The checks run top to bottom and the first match
 * wins; a missing bit rate counts as 0.
 */
#include "download/matching/quality.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace orvale_app_lib::download::matching {

namespace {

std::string recase(const std::string& utf8, bool upper) {
  auto text = icu::UnicodeString::fromUTF8(utf8);
  if (upper) {
    text.toUpper(icu::Locale::getRoot());
  } else {
    text.toLower(icu::Locale::getRoot());
  }
  std::string out;
  return text.toUTF8String(out);
}

}  // namespace

Quality assess_quality(const SearchCandidate& candidate) {
  const std::string ext = recase(candidate.extension, false);
  const std::uint32_t kbps = candidate.bit_rate.value_or(0);
  const std::string upper = recase(ext, true);
  const std::string rate = std::to_string(kbps);

  if (ext == "flac") return {0, "FLAC (sem perdas)"};
  // An m4a with a bit depth is taken as lossless ALAC. Without one it is judged below as AAC by
  // its bit rate.
  if (ext == "m4a" && candidate.bit_depth) return {1, "ALAC (sem perdas)"};
  if (ext == "wav" || ext == "aif" || ext == "aiff") return {2, upper + " (sem perdas)"};
  if (ext == "mp3" && kbps >= 320) return {3, "MP3 320kbps"};
  if (ext == "mp3" && kbps >= 256) return {6, "MP3 256kbps"};
  if (ext == "mp3" && kbps >= 192) return {7, "MP3 192kbps"};
  // Ranks do not follow check order: a 256 kbps m4a (rank 4) outranks a 256 kbps MP3 (rank 6).
  if ((ext == "m4a" || ext == "aac") && kbps >= 256) return {4, "AAC " + rate + "kbps"};
  if (ext == "ogg" && kbps >= 256) return {5, "OGG " + rate + "kbps"};
  // Any other format, or a lower rate, lands here: an mp3 at 128 kbps gets "MP3 128kbps", rank 8.
  if (kbps > 0) return {8, upper + " " + rate + "kbps"};
  return {9, upper + " (qualidade desconhecida)"};
}

}  // namespace orvale_app_lib::download::matching
