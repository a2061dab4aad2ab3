#include "json/strict_document.h"

#include <gtest/gtest.h>

namespace orvale_app_lib::json_read {
namespace {

TEST(StrictDocument, RemembersRepeatedKeysOfEachObject) {
  // Enough objects in one array that it grows several times while parsed.
  std::string text = R"({"a":1,"list":[)";
  for (int i = 0; i < 40; ++i) {
    text += i == 29 ? R"({"k":1,"k":2,"j":0},)" : R"({"k":1,"j":0},)";
  }
  text += R"({}],"a":2})";
  const auto doc = StrictDocument::parse(text);
  EXPECT_TRUE(doc.repeated(doc.root(), "a"));
  EXPECT_FALSE(doc.repeated(doc.root(), "list"));
  EXPECT_EQ(doc.root()["a"], 2);  // the last one is kept
  const auto& list = doc.root()["list"];
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(doc.repeated(list[i], "k"), i == 29) << i;
    EXPECT_FALSE(doc.repeated(list[i], "j"));
  }

  EXPECT_NO_THROW(StrictDocument::parse(" {} \n"));
  EXPECT_THROW(StrictDocument::parse("{} {}"), nlohmann::json::parse_error);
  EXPECT_THROW(StrictDocument::parse(""), nlohmann::json::parse_error);
}

}  // namespace
}  // namespace orvale_app_lib::json_read
