#include "http/form_urlencoded.h"

#include <gtest/gtest.h>

#include "http/utf8_lossy.h"

namespace orvale_app_lib::http {
namespace {

TEST(FormUrlencoded, EncodesLikeTheUrlStandard) {
  EXPECT_EQ(form_encode("aZ09*-._"), "aZ09*-._");
  EXPECT_EQ(form_encode(" :/?=&+~"), "+%3A%2F%3F%3D%26%2B%7E");
  EXPECT_EQ(form_encode("ç"), "%C3%A7");
  EXPECT_EQ(form_encode_pairs({{"a", "1"}, {"b c", ""}}), "a=1&b+c=");
}

TEST(FormUrlencoded, Decodes) {
  const FormPairs expected = {{"code", "a+b c"}, {"state", "s"},   {"flag", ""},
                              {"x", "=y"},       {"bad", "%zz%4"}, {"raw", "\xEF\xBF\xBD"}};
  EXPECT_EQ(form_decode("code=a%2Bb+c&&state=s&flag&x==y&bad=%zz%4&raw=%FF"), expected);
  EXPECT_TRUE(form_decode("").empty());
}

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
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_lossy(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace orvale_app_lib::http
