/*
 * TextWriter writes JSON straight into a string and must match, byte for byte, the compact dump of
 * an ordered_json tree. The escapes and the repair of invalid UTF-8 must match too. The first test
 * builds both side by side, with ordered_json keeping keys in the order they are written. The
 * second moves each awkward byte through every offset of a text, and the third shows the writer
 * appends to what the string already holds.
 */
#include "json/json_text_writer.h"

#include <gtest/gtest.h>

#include <limits>

namespace jw = orvale_app_lib::json_write;
using Json = nlohmann::ordered_json;

namespace {

std::string dumped(const Json& tree) {
  // Compact, with non-ASCII left unescaped, and invalid UTF-8 replaced rather than thrown on.
  return tree.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Texts that the escaping and the UTF-8 repair must treat exactly as dump() does.
const std::vector<std::string> kTexts = {
    "",
    "/home/dj/Música/Forró/01 - Asa Branca.mp3",
    "quote \" backslash \\ slash / tab \t newline \n return \r",
    std::string("control \x01\x1f\x7f and nul ") + '\0' + " inside",
    "emoji 🎧 and CJK 音楽",
    "invalid \xff\xfe byte",
    "overlong \xc0\xaf and surrogate \xed\xa0\x80",
    "cut short at the end \xe2\x82",
    "\xc3",
};

TEST(TextWriter, WritesWhatTheTreeDumps) {
  std::string out;
  jw::TextWriter w(out);
  Json tree;
  w.begin_object();
  // Each key goes to the writer and the tree in the same order, which ordered_json keeps, so the
  // two outputs can match.
  w.key("texts");
  w.text_list(kTexts);
  tree["texts"] = kTexts;
  w.key("each");
  w.begin_array();
  Json each = Json::array();
  for (const auto& text : kTexts) {
    w.begin_object();
    w.key(text);
    w.text(text);
    w.key("n");
    w.number(text.size());
    w.end_object();
    Json item;
    item[text] = text;
    item["n"] = text.size();
    each.push_back(item);
  }
  w.end_array();
  tree["each"] = each;
  w.key("empty_list");
  w.text_list({});
  tree["empty_list"] = Json::array();
  w.key("empty_object");
  w.begin_object();
  w.end_object();
  tree["empty_object"] = Json::object();
  w.key("numbers");
  w.begin_array();
  for (std::size_t n : {std::size_t{0}, std::size_t{7}, std::numeric_limits<std::size_t>::max()})
    w.number(n);
  w.end_array();
  // The largest size_t checks that big numbers keep all their digits.
  tree["numbers"] = {0u, 7u, std::numeric_limits<std::size_t>::max()};
  w.key("yes");
  w.boolean(true);
  w.key("no");
  w.boolean(false);
  tree["yes"] = true;
  tree["no"] = false;
  w.end_object();

  EXPECT_EQ(out, dumped(tree));
  EXPECT_TRUE(Json::accept(out));
}

TEST(TextWriter, FindsWhatNeedsEscapingAtEveryPlaceInAText) {
  // Plain texts are copied whole after a word-wide test: each byte that needs
  // the serializer must be found wherever it sits.
  for (const std::string& odd :
       {std::string(1, '\0'), std::string("\x1f"), std::string("\x20"), std::string("\""),
        std::string("\\"), std::string("\x7f"), std::string("\x80"), std::string("\xff"),
        std::string("é"), std::string("\xe2\x82")}) {
    // With 17 filler bytes the odd text starts at every offset from 0 to 17, on both sides of each
    // word boundary.
    for (std::size_t at = 0; at <= 17; ++at) {
      const std::string text = std::string(at, 'a') + odd + std::string(17 - at, '!');
      std::string out;
      jw::TextWriter(out).text(text);
      EXPECT_EQ(out, dumped(text)) << at;
    }
  }
}

TEST(TextWriter, AppendsToWhatTheBufferHolds) {
  // The writer adds after the existing text and puts no comma of its own before it.
  std::string out = "[1,";
  jw::TextWriter w(out);
  w.text("x");
  EXPECT_EQ(out, "[1,\"x\"");
}

}  // namespace
