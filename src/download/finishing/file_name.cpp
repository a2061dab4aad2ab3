#include "download/finishing/file_name.h"

#include "download/finishing/white_space.h"

namespace orvale_app_lib::download {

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

}  // namespace

std::string sanitize_file_name(const std::string& text) {
  constexpr std::string_view kForbidden = "/\\:*?\"<>|";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool c1 = is_c1_pair(text, i);
    if (c < 0x20 || c == 0x7F || c1) {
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
  if (stem.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && continues_character(stem[cut])) --cut;
    stem = stem.substr(0, cut);
  }
  return std::string(trim_white_space(stem));
}

std::string build_file_name(const std::optional<std::string>& artist, const std::string& title) {
  std::string artist_part = "Artista desconhecido";
  if (artist && !is_blank(*artist)) artist_part = trim_white_space(*artist);
  const std::string sanitized = sanitize_file_name(artist_part + " - " + title);
  std::string_view name = trim_white_space(sanitized);
  // A leading dot would hide the file.
  while (!name.empty() && name.front() == '.') name = trim_white_space(name.substr(1));
  return fit_stem(name, kTemporarySuffix) + ".mp3";
}

}  // namespace orvale_app_lib::download
