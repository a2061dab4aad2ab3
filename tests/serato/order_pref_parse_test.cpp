/*
 * Tests NewOrderPref::parse on UTF-16BE bytes laid out as a header line, "[crate]" entry lines and
 * a footer line, with each line ending in "\n". Accepted input must serialize back to the same
 * bytes. Every refusal names the file and quotes the offending line with invisible characters
 * escaped.
 */
#include <gtest/gtest.h>

#include "order_pref_bytes.h"
#include "serato/order_pref.h"

namespace {

using orvale_app_lib::serato::order_pref::NewOrderPref;

TEST(OrderPrefParse, ReadsEntriesAndSerializesBack) {
  // The empty entry and the "\r" inside "a\rb" have to pass through unchanged, both in parsing and
  // in serialize.
  const std::string bytes = pref_bytes({"House", "House%%Deep", "", "a\rb"});
  auto pref = NewOrderPref::parse(bytes);
  ASSERT_TRUE(pref.ok()) << pref.error().message;
  EXPECT_EQ(pref->header, "[begin record]");
  EXPECT_EQ(pref->footer, "[end record]");
  EXPECT_EQ(pref->entries, (std::vector<std::string>{"House", "House%%Deep", "", "a\rb"}));
  EXPECT_EQ(pref->serialize(), bytes);
}

TEST(OrderPrefParse, HeaderAndFooterOnlyHasNoEntries) {
  auto pref = NewOrderPref::parse(pref_bytes({}));
  ASSERT_TRUE(pref.ok()) << pref.error().message;
  EXPECT_TRUE(pref->entries.empty());
}

TEST(OrderPrefParse, RefusalsShowTheLineQuotedAndEscaped) {
  // Every file must end in "\n", even an empty one. With "\r\n" endings the "\r" remains part of
  // the header, so the header fails to match. A byte order mark likewise counts as part of the
  // first line. A trailing blank line makes the last line empty. "[Crate]" fails because the tag
  // is case-sensitive. An odd byte length or a lone high surrogate is refused before any line is
  // examined.
  const std::pair<std::string, std::string> cases[] = {
      {"", "neworder.pref: expected the file to end with a newline"},
      {utf16("[begin record]\n[end record]"),
       "neworder.pref: expected the file to end with a newline"},
      {utf16("[begin record]\n"), "neworder.pref: file too short to contain a header and footer"},
      {utf16("\n"), "neworder.pref: file too short to contain a header and footer"},
      {utf16("[begin record]\r\n[crate]a\r\n[end record]\r\n"),
       "neworder.pref: unexpected first line \"[begin record]\\r\" (expected \"[begin record]\")"},
      {utf16("\xEF\xBB\xBF[begin record]\n[end record]\n"),
       "neworder.pref: unexpected first line \"\\u{feff}[begin record]\" (expected \"[begin "
       "record]\")"},
      {utf16("[begin record]\n[end record]\n\n"),
       "neworder.pref: unexpected last line \"\" (expected \"[end record]\")"},
      {utf16("[begin record]\n[crate]a\ncrate \"x\\y\"\t\x1B\n[end record]\n"),
       "neworder.pref: unrecognized line, refusing to modify the file: \"crate "
       "\\\"x\\\\y\\\"\\t\\u{1b}\""},
      {utf16("[begin record]\n[Crate]\n[end record]\n"),
       "neworder.pref: unrecognized line, refusing to modify the file: \"[Crate]\""},
      {std::string("\x00[", 2) + std::string(1, '\0'), "UTF-16 byte length must be even"},
      {std::string("\xD8\x00\x00\x0A", 4), "invalid utf-16: lone surrogate found"},
  };
  for (const auto& [bytes, message] : cases) {
    auto pref = NewOrderPref::parse(bytes);
    ASSERT_FALSE(pref.ok()) << message;
    EXPECT_EQ(pref.error().message, message);
  }
}

TEST(OrderPrefParse, EscapesInvisibleAndCombiningCharacters) {
  // NUL, DEL, no-break space, combining acute, line separator, private use,
  // unassigned; printable non-ASCII stays as it is.
  const std::string line = std::string("\0", 1) +
                           "\x7F"
                           "\xC2\xA0"
                           "e\xCC\x81"
                           "\xE2\x80\xA8"
                           "\xEE\x80\x80"
                           "\xF0\xAF\xBF\xBF"
                           "Ç ü€";
  auto pref = NewOrderPref::parse(utf16("[begin record]\n" + line + "\n[end record]\n"));
  ASSERT_FALSE(pref.ok());
  EXPECT_EQ(pref.error().message,
            "neworder.pref: unrecognized line, refusing to modify the file: "
            "\"\\0\\u{7f}\\u{a0}e\\u{301}\\u{2028}\\u{e000}\\u{2ffff}Ç ü€\"");
}

}  // namespace
