/*
 * Parsing with a depth limit must accept exactly the limit and refuse one level more with a
 * TooDeep message that names the limit. StrictDocument applies the same limit. Other syntax faults
 * are still reported as nlohmann's parse_error.
 */
#include "json/depth_limit.h"

#include <gtest/gtest.h>

#include "json/strict_document.h"

namespace orvale_app_lib::json_read {
namespace {

// `levels` arrays, one inside the other, with objects between them.
std::string nested(std::size_t levels) {
  std::string text;
  // Even levels open an array and odd ones an object, so nested(3) is [{"a":[1]}], three levels
  // deep.
  for (std::size_t i = 0; i < levels; ++i) text += i % 2 ? R"({"a":)" : "[";
  text += "1";
  for (std::size_t i = levels; i-- > 0;) text += i % 2 ? "}" : "]";
  return text;
}

// Returns the TooDeep message, or a sentinel text that fails the comparison when nothing is
// thrown.
std::string too_deep_text(const std::function<void()>& parse) {
  try {
    parse();
  } catch (const TooDeep& e) {
    return e.what();
  }
  return "no TooDeep thrown";
}

TEST(DepthLimit, ReadsUpToTheLimitAndRefusesOneLevelMore) {
  EXPECT_EQ(parse_with_depth_limit(nested(3), 3), nlohmann::json::parse(nested(3)));
  EXPECT_EQ(parse_with_depth_limit("7", 0), 7);
  EXPECT_EQ(too_deep_text([] { parse_with_depth_limit(nested(4), 3); }),
            "o JSON passa do limite de 3 níveis de aninhamento");
  // Strict documents keep the same limit.
  EXPECT_NO_THROW(StrictDocument::parse(nested(3), 3));
  EXPECT_EQ(too_deep_text([] { StrictDocument::parse(nested(4), 3); }),
            "o JSON passa do limite de 3 níveis de aninhamento");
  // Every other fault of the text is still the parser's own.
  EXPECT_THROW(parse_with_depth_limit("[1,", 3), nlohmann::json::parse_error);
}

TEST(DepthLimit, MegabytesOfNestingStopAtTheShippedLimit) {
  // Two million levels make megabytes of text, yet the default limit of 256 named in the message
  // must stop the parse.
  const std::string deep = nested(2'000'000);
  EXPECT_EQ(too_deep_text([&] { parse_with_depth_limit(deep); }),
            "o JSON passa do limite de 256 níveis de aninhamento");
  EXPECT_EQ(too_deep_text([&] { StrictDocument::parse(deep); }),
            "o JSON passa do limite de 256 níveis de aninhamento");
  // Exactly kMaxJsonDepth levels still parse.
  EXPECT_NO_THROW(parse_with_depth_limit(nested(kMaxJsonDepth)));
}

}  // namespace
}  // namespace orvale_app_lib::json_read
