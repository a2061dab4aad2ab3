/*
 * Checks the PKCE helpers: code_challenge against a fixed verifier and challenge pair, the shape
 * and freshness of generated verifiers, and the unpadded URL-safe base64 encoder.
 */
#include "account/pkce.h"

#include <gtest/gtest.h>

#include <regex>

namespace orvale_app_lib::account {
namespace {

TEST(Pkce, MatchesTheRfc7636Example) {
  EXPECT_EQ(code_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(Pkce, VerifiersAreFreshUnpaddedUrlSafeBase64) {
  // 43 URL-safe characters is what 32 bytes encode to without padding: 32 × 8 = 256 bits, and 256
  // / 6 rounded up is 43.
  const std::regex shape("[A-Za-z0-9_-]{43}");
  const std::string a = generate_code_verifier();
  const std::string b = generate_code_verifier();
  EXPECT_TRUE(std::regex_match(a, shape)) << a;
  EXPECT_TRUE(std::regex_match(code_challenge(a), shape));
  EXPECT_NE(a, b);
}

TEST(Pkce, Base64UrlWithoutPadding) {
  EXPECT_EQ(base64url_unpadded(""), "");
  EXPECT_EQ(base64url_unpadded("f"), "Zg");
  EXPECT_EQ(base64url_unpadded("fo"), "Zm8");
  EXPECT_EQ(base64url_unpadded("foo"), "Zm9v");
  // 0xFB 0xFF splits into the 6-bit groups 62, 63 and 60 (the last filled with zero bits), which
  // the URL-safe alphabet writes as '-', '_' and '8' instead of '+' and '/'.
  EXPECT_EQ(base64url_unpadded("\xfb\xff"), "-_8");
}

}  // namespace
}  // namespace orvale_app_lib::account
