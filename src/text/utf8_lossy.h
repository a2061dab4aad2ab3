#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvale_app_lib::text {

// One decoded sequence: its byte length and code point (U+FFFD when ill-formed).
struct Step {
  std::size_t length;
  char32_t cp;
};

// Decodes the sequence at byte i (< text.size()); an ill-formed one spans its longest valid prefix.
Step decode_at(std::string_view text, std::size_t i);
// Index of the first byte at or after i that is not ASCII (text.size() when none).
std::size_t skip_ascii(std::string_view text, std::size_t i);
// Code points of a UTF-8 text; each ill-formed sequence reads as one U+FFFD.
std::u32string decode_lossy(std::string_view text);
// The bytes as UTF-8 with each maximal ill-formed subsequence replaced by
// U+FFFD; well-formed text comes back unchanged. The one lossy decoder of
// names, paths and texts from outside.
std::string utf8_lossy(std::string_view bytes);
// Appends one code point (a valid scalar value) as UTF-8.
void append(std::string& out, char32_t cp);
// Writes one code point (a valid scalar value) as UTF-8 at p; answers the end.
char* put(char* p, char32_t cp);

}  // namespace orvale_app_lib::text
