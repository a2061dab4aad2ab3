#include "serato/utf16be.h"

#include <gtest/gtest.h>

namespace {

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

}  // namespace
