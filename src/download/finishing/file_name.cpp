#include "download/finishing/file_name.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "download/finishing/white_space.h"
#include "text/ascii_control.h"

namespace orvale_app_lib::download {

using text::is_ascii_control;

namespace {

// U+0080 to U+009F, the C1 controls, lead with this byte in UTF-8.
constexpr unsigned char kC1Lead = 0xC2;

bool is_c1_pair(std::string_view text, std::size_t at) {
  if (static_cast<unsigned char>(text[at]) != kC1Lead || at + 1 >= text.size()) return false;
  const auto next = static_cast<unsigned char>(text[at + 1]);
  return next >= 0x80 && next <= 0x9F;
}

// Tab, line feed, vertical tab, form feed, carriage return and next line.
bool breaks_text(unsigned char c, bool c1) { return c1 ? c == 0x85 : c >= 0x09 && c <= 0x0D; }

bool continues_character(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The last boundary between user-perceived characters at or before `bytes`
// (an emoji sequence, a letter with its accents stay whole); nothing when
// the text cannot be read as such.
std::optional<std::size_t> last_grapheme_boundary(std::string_view text, std::size_t bytes) {
  thread_local std::unique_ptr<icu::BreakIterator> breaks = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    return U_SUCCESS(status) ? std::move(made) : nullptr;
  }();
  if (!breaks) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  UText* utf8 = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  if (U_FAILURE(status)) return std::nullopt;
  breaks->setText(utf8, status);
  // Over UTF-8 text the iterator counts in bytes.
  const std::int32_t boundary =
      U_SUCCESS(status) ? breaks->preceding(static_cast<std::int32_t>(bytes) + 1) : -1;
  breaks->setText(icu::UnicodeString());
  utext_close(utf8);
  if (boundary < 0) return std::nullopt;
  return static_cast<std::size_t>(boundary);
}

// Text cut to at most `bytes`, between two user-perceived characters.
std::string_view cut_to(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  if (const auto boundary = last_grapheme_boundary(text, bytes)) return text.substr(0, *boundary);
  while (bytes > 0 && continues_character(text[bytes])) --bytes;
  return text.substr(0, bytes);
}

// Artist and title shortened so that both keep a part: each has half the
// room, and what one leaves unused goes to the other. Room is left for a
// number, so that a numbered name keeps its title.
std::string shortened_stem(std::string_view artist, std::string_view title) {
  constexpr std::string_view kSeparator = " - ";
  constexpr std::size_t kNumberRoom = std::string_view(" (999)").size();
  const std::size_t room =
      kMaxFileNameBytes - kTemporarySuffix.size() - kNumberRoom - kSeparator.size();
  const std::size_t artist_room = std::max(room / 2, room - std::min(room, title.size()));
  const std::string_view artist_kept = trim_white_space(cut_to(artist, artist_room));
  const std::string_view title_kept = cut_to(title, room - artist_kept.size());
  return std::string(trim_white_space(std::string(artist_kept) + std::string(kSeparator) +
                                      std::string(title_kept)));
}

std::string_view without_leading_dots(std::string_view name) {
  // A leading dot would hide the file.
  name = trim_white_space(name);
  while (!name.empty() && name.front() == '.') name = trim_white_space(name.substr(1));
  return name;
}

}  // namespace

std::string sanitize_file_name(const std::string& text) {
  constexpr std::string_view kForbidden = "/\\:*?\"<>|";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool c1 = is_c1_pair(text, i);
    if (is_ascii_control(text[i]) || c1) {
      if (breaks_text(c1 ? static_cast<unsigned char>(text[i + 1]) : c, c1)) out += ' ';
      if (c1) ++i;
      continue;
    }
    out += kForbidden.find(text[i]) != std::string_view::npos ? '_' : text[i];
  }
  return out;
}

std::string fit_stem(std::string_view stem, std::string_view suffix) {
  const std::size_t room =
      kMaxFileNameBytes > suffix.size() ? kMaxFileNameBytes - suffix.size() : 0;
  return std::string(trim_white_space(cut_to(stem, room)));
}

std::string build_file_name(const std::optional<std::string>& artist, const std::string& title) {
  std::string artist_part = "Artista desconhecido";
  if (artist && !is_blank(*artist)) artist_part = trim_white_space(*artist);
  const std::string sanitized_artist = sanitize_file_name(artist_part);
  const std::string sanitized_title = sanitize_file_name(title);
  const std::string whole = sanitized_artist + " - " + sanitized_title;
  const std::string_view name = without_leading_dots(whole);
  const std::string_view artist_shown = without_leading_dots(sanitized_artist);
  if (name.size() + kTemporarySuffix.size() <= kMaxFileNameBytes || artist_shown.empty())
    return fit_stem(name, kTemporarySuffix) + ".mp3";
  return shortened_stem(artist_shown, sanitized_title) + ".mp3";
}

}  // namespace orvale_app_lib::download
