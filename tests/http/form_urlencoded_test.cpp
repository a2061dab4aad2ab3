/*
 * Checks form encoding against the URL standard's form rules, and how the decoder handles empty,
 * bare, malformed and invalid pairs.
 */
#include "http/form_urlencoded.h"

#include <gtest/gtest.h>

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
  // Empty pairs between && are dropped and a bare key gets an empty value. Only the first = splits
  // a pair, malformed escapes stay as written, and a lone %FF becomes the UTF-8 replacement
  // character.
  EXPECT_EQ(form_decode("code=a%2Bb+c&&state=s&flag&x==y&bad=%zz%4&raw=%FF"), expected);
  EXPECT_TRUE(form_decode("").empty());
}

}  // namespace
}  // namespace orvale_app_lib::http
