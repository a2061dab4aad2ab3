/*
 * Turns free text into a form that can be compared. ICU lower-cases it with the root locale, a
 * fixed table folds accents, a few ASCII credit words become blanks, and each run of anything but
 * letters and digits collapses to one blank. tokens splits that form into a word set, and
 * token_overlap gives the share of one set's words found in another, the measure the candidate
 * scores use.
 */
#include "download/matching/normal_form.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <array>

namespace orvale_app_lib::download::matching {

namespace {

// The root locale applies no language-specific rules, such as the Turkish dotless i.
std::string lower(std::string_view utf8) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  char buf[U8_MAX_LENGTH];
  int32_t n = 0;
  UBool error = false;
  // A code point U8_APPEND cannot encode, such as a surrogate, sets error and is dropped instead
  // of appended.
  U8_APPEND(buf, n, U8_MAX_LENGTH, static_cast<UChar32>(c), error);
  if (!error) out.append(buf, static_cast<std::size_t>(n));
}

// Each pass runs over the whole text, left to right, without overlaps.
std::string replace_all(std::string text, std::string_view from) {
  std::string out;
  std::size_t pos = 0;
  for (std::size_t hit; (hit = text.find(from, pos)) != std::string::npos;
       pos = hit + from.size()) {
    out.append(text, pos, hit - pos);
    // Each hit becomes one blank, so "a feat. b" gives "a   b"; the blank collapse in normalize
    // evens that out later.
    out.push_back(' ');
  }
  out.append(text, pos, std::string::npos);
  return out;
}

// Alphabetic letters plus decimal, letter and other numbers, so "²" stays while punctuation and
// symbols become blanks.
bool is_alphanumeric(UChar32 c) {
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  switch (u_charType(c)) {
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Only lower-case forms are listed because normalize lowers the text first, so upper-case accented
// letters arrive here already lowered.
char32_t strip_accent(char32_t c) {
  switch (c) {
    case U'à':
    case U'á':
    case U'â':
    case U'ã':
    case U'ä':
      return U'a';
    case U'ç':
      return U'c';
    case U'è':
    case U'é':
    case U'ê':
    case U'ë':
      return U'e';
    case U'ì':
    case U'í':
    case U'î':
    case U'ï':
      return U'i';
    case U'ñ':
      return U'n';
    case U'ò':
    case U'ó':
    case U'ô':
    case U'õ':
    case U'ö':
      return U'o';
    case U'ù':
    case U'ú':
    case U'û':
    case U'ü':
      return U'u';
    default:
      return c;
  }
}

std::string normalize(std::string_view text) {
  const std::string lowered = lower(text);

  std::string folded;
  folded.reserve(lowered.size());
  for (int32_t i = 0, n = static_cast<int32_t>(lowered.size()); i < n;) {
    UChar32 c;
    U8_NEXT(lowered.data(), i, n, c);
    // A malformed byte sequence becomes U+FFFD, which is not alphanumeric and so ends as a blank
    // in the next pass.
    if (c < 0) c = 0xFFFD;
    append_utf8(folded, strip_accent(static_cast<char32_t>(c)));
  }

  // The patterns are ASCII, so byte-wise search cannot cut a character apart.
  static constexpr std::array<std::string_view, 5> kDropped = {"feat.", "feat", "ft.", "ft",
                                                               " com "};
  // Passes run in array order, each one on the result of the one before.
  for (std::string_view pattern : kDropped) folded = replace_all(std::move(folded), pattern);

  std::string out;
  out.reserve(folded.size());
  bool pending_blank = false;
  for (int32_t i = 0, n = static_cast<int32_t>(folded.size()); i < n;) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(folded.data(), i, n, c);
    // Characters that are not kept only set a pending blank, which is written before the next kept
    // character. So leading and trailing runs vanish and inner runs give one blank: "  Olá, Mundo!
    // " becomes "ola mundo".
    if (c < 0 || !is_alphanumeric(c)) {
      pending_blank = true;
      continue;
    }
    if (pending_blank && !out.empty()) out.push_back(' ');
    pending_blank = false;
    out.append(folded, static_cast<std::size_t>(start), static_cast<std::size_t>(i - start));
  }
  return out;
}

WordSet tokens(std::string_view text) {
  const std::string form = normalize(text);
  WordSet words;
  std::size_t pos = 0;
  while (true) {
    const std::size_t blank = form.find(' ', pos);
    // normalize leaves no doubled, leading or trailing blanks, so only an empty form yields the
    // empty word.
    words.insert(form.substr(pos, blank - pos));
    if (blank == std::string::npos) break;
    pos = blank + 1;
  }
  return words;
}

double token_overlap(const WordSet& wanted, const WordSet& found) {
  std::size_t total = 0;
  std::size_t present = 0;
  for (const std::string& word : wanted) {
    // The empty word is not counted: wanted {""} scores 0. Wanted {ola, mundo} against found
    // {mundo} gives 0.5.
    if (word.empty()) continue;
    ++total;
    if (found.contains(word)) ++present;
  }
  if (total == 0) return 0;
  return static_cast<double>(present) / static_cast<double>(total);
}

}  // namespace orvale_app_lib::download::matching
