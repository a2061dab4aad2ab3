#include "json/strict_document.h"

#include <gtest/gtest.h>

#include "json/json_read.h"

namespace orvale_app_lib::json_read {
namespace {

TEST(StrictDocument, RemembersRepeatedKeysOfEachObject) {
  // Enough objects in one array that it grows several times while parsed.
  std::string text = R"({"a":1,"list":[)";
  for (int i = 0; i < 40; ++i) {
    // Forty objects, with only the thirtieth repeating k, so the record must stay with that one
    // object as the array grows.
    text += i == 29 ? R"({"k":1,"k":2,"j":0},)" : R"({"k":1,"j":0},)";
  }
  text += R"({}],"a":2})";
  const auto doc = StrictDocument::parse(text);
  EXPECT_TRUE(doc.repeated(doc.root(), "a"));
  EXPECT_FALSE(doc.repeated(doc.root(), "list"));
  EXPECT_EQ(doc.root()["a"], 2);  // the last one is kept
  const auto& list = doc.root()["list"];
  for (int i = 0; i < 40; ++i) {
    // repeated answers for one object at a time, not for a key name across the whole document.
    EXPECT_EQ(doc.repeated(list[i], "k"), i == 29) << i;
    EXPECT_FALSE(doc.repeated(list[i], "j"));
  }

  EXPECT_NO_THROW(StrictDocument::parse(" {} \n"));
  // A second document after the first, or no document at all, is a parse error.
  EXPECT_THROW(StrictDocument::parse("{} {}"), nlohmann::json::parse_error);
  EXPECT_THROW(StrictDocument::parse(""), nlohmann::json::parse_error);
}

TEST(StrictDocument, RefusesAByteOrderMark) {
  try {
    StrictDocument::parse("\xEF\xBB\xBF{}");
    ADD_FAILURE() << "a text that starts with a byte order mark was read";
  } catch (const nlohmann::json::parse_error& e) {
    EXPECT_NE(std::string(e.what()).find("line 1, column 1"), std::string::npos) << e.what();
  }
}

TEST(StrictDocument, RefusesRepeatsOfRecordKeysAndMapKeys) {
  const auto doc = StrictDocument::parse(R"({"a":1,"x":0,"x":1,"map":{"k":1,"k":2,"m":3}})");
  // Only the listed keys are checked. a and map are not repeated in the root, and the repeats
  // inside map do not count here.
  EXPECT_NO_THROW(doc.refuse_repeats(doc.root(), {"a", "map"}));
  try {
    doc.refuse_repeats(doc.root(), {"a", "x"});
    ADD_FAILURE() << "the repeated key was accepted";
  } catch (const ReadError& e) {
    EXPECT_STREQ(e.what(), "duplicate field `x`");
  }
  try {
    // Every key of the map is checked, and the message names both the repeated entry and the map's
    // key.
    doc.refuse_any_repeat(doc.root()["map"], "map");
    ADD_FAILURE() << "the repeated map key was accepted";
  } catch (const ReadError& e) {
    EXPECT_STREQ(e.what(), "duplicate entry `k` at key `map`");
  }
}

TEST(StrictDocument, AnObjectReplacedByARepeatPassesItsRepeatsToNoOther) {
  // The first "junk" object is freed when the second replaces it; the next
  // object may be built where it was.
  const auto doc =
      StrictDocument::parse(R"({"junk":{"x":1,"x":2},"junk":0,"references":{"x":["a"]}})");
  EXPECT_TRUE(doc.repeated(doc.root(), "junk"));
  // The freed object's repeat of x must not show on references, which is built after it.
  EXPECT_FALSE(doc.repeated(doc.root()["references"], "x"));
  EXPECT_NO_THROW(doc.refuse_any_repeat(doc.root()["references"], "references"));
}

}  // namespace
}  // namespace orvale_app_lib::json_read
