#include "text/utf8_lossy.h"

#include <gtest/gtest.h>

#include <string>

namespace orvale_app_lib::text {
namespace {

TEST(Utf8Lossy, ReplacesEachMaximalBadSequence) {
  struct Case {
    std::string in, out;
  };
  const std::string r = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"plain é ✓ 🎧", "plain é ✓ 🎧"},
      {"a\xFF"
       "b",
       "a" + r + "b"},
      {"\xE2\x9C", r},  // truncated three-byte sequence
      {"\xE2\x9C"
       "a",
       r + "a"},
      {"\xED\xA0\x80", r + r + r},  // surrogate: each byte on its own
      {"\xC0\xAF", r + r},          // over-long form
      {"\xF0\x9F\x8E", r},
      // Long runs of ASCII are skipped in blocks; what follows them still counts.
      {std::string(37, 'a') + "\xFF" + std::string(20, 'b') + "é",
       std::string(37, 'a') + r + std::string(20, 'b') + "é"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_lossy(c.in), c.out) << c.in;
    // The code points agree with the text: one U+FFFD per replaced sequence.
    std::string again;
    for (char32_t cp : decode_lossy(c.in)) append(again, cp);
    EXPECT_EQ(again, c.out) << c.in;
  }
}

}  // namespace
}  // namespace orvale_app_lib::text
