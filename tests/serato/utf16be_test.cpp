#include "serato/utf16be.h"

#include <gtest/gtest.h>

#include "serato/crate_file.h"

namespace {

using orvale_app_lib::serato::crate_file::utf16_len;
using orvale_app_lib::serato::io::string_to_utf16be_bytes;
using orvale_app_lib::serato::io::utf16be_bytes_to_string;

TEST(Utf16be, EncodesHighByteFirstWithSurrogatePairs) {
  EXPECT_EQ(string_to_utf16be_bytes("a\xC3\xA9\xF0\x9F\x8E\xB5"),
            std::string("\x00\x61\x00\xE9\xD8\x3C\xDF\xB5", 8));
  EXPECT_EQ(string_to_utf16be_bytes(""), "");
}

TEST(Utf16be, DecodesAndRefusesMalformedInput) {
  auto text = utf16be_bytes_to_string(std::string("\x00\x61\xD8\x3C\xDF\xB5", 6));
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, "a\xF0\x9F\x8E\xB5");

  const std::pair<std::string, const char*> bad[] = {
      {std::string("\x00\x61\x00", 3), "UTF-16 byte length must be even"},
      {std::string("\xDC\x00", 2), "invalid utf-16: lone surrogate found"},
      {std::string("\xD8\x3C\x00\x61", 4), "invalid utf-16: lone surrogate found"},
      {std::string("\xD8\x3C", 2), "invalid utf-16: lone surrogate found"},
  };
  for (const auto& [bytes, message] : bad) {
    auto refused = utf16be_bytes_to_string(bytes);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, message);
  }
}

TEST(Utf16be, IllFormedUtf8EncodesAsReplacementCharacters) {
  // A stray byte in a path must not produce malformed UTF-16 in a crate file.
  EXPECT_EQ(string_to_utf16be_bytes("a\xFF\xE2\x82"), std::string("\x00\x61\xFF\xFD\xFF\xFD", 6));
}

// Long ASCII runs take the chunked paths; a character of each UTF-8 length at
// every position around the chunk edges must come out as if coded one by one.
TEST(Utf16be, LongTextsMatchCharacterByCharacterCoding) {
  const auto ascii16 = [](const std::string& s) {
    std::string out;
    for (char c : s) out += std::string(1, '\0') + c;
    return out;
  };
  const std::pair<std::string, std::string> specials[] = {
      {"\xC3\xA9", std::string("\x00\xE9", 2)},
      {"\xE2\x82\xAC", "\x20\xAC"},
      {"\xF0\x9F\x8E\xB5", "\xD8\x3C\xDF\xB5"},
  };
  for (std::size_t length : {15u, 16u, 17u, 33u, 70u}) {
    for (std::size_t at = 0; at <= length; ++at) {
      for (const auto& [utf8, utf16] : specials) {
        const std::string before(at, 'a'), after(length - at, 'b');
        const std::string text = before + utf8 + after;
        const std::string bytes = ascii16(before) + utf16 + ascii16(after);
        EXPECT_EQ(string_to_utf16be_bytes(text), bytes) << length << " " << at;
        EXPECT_EQ(2 * utf16_len(text), bytes.size()) << length << " " << at;
        auto decoded = utf16be_bytes_to_string(bytes);
        ASSERT_TRUE(decoded.ok()) << decoded.error().message;
        EXPECT_EQ(*decoded, text) << length << " " << at;
      }
    }
    EXPECT_EQ(*utf16be_bytes_to_string(ascii16(std::string(length, 'x'))),
              std::string(length, 'x'));
  }
  // A lone surrogate after a long ASCII run is still found.
  auto refused =
      utf16be_bytes_to_string(ascii16(std::string(40, 'a')) + std::string("\xDC\x00", 2));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "invalid utf-16: lone surrogate found");
}

}  // namespace
