/*
 * Tests the conversions between the service's camelCase JSON records and the page's snake_case
 * objects: the envelope unwrapper, the account user, the bootstrap result, the login result and
 * the profile update request. Small helpers build a minimal valid record and derive variants by
 * setting or erasing one JSON-pointer location, so each refused case differs from a valid record
 * in exactly one respect. Refusals are checked only as thrown exceptions, never by message.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "account/api_envelope.h"
#include "account/bootstrap_result.h"
#include "account/login_records.h"
#include "account/update_profile_request.h"

namespace orvale_app_lib::account {
namespace {

using Json = nlohmann::json;

// The smallest user these tests accept; nulling roles or dropping displayName from it is enough to
// make parsing throw.
Json minimal_user() {
  return Json::parse(R"({"id":"u1","spotifyId":"sp1","displayName":"DJ","roles":["user"],
                         "locale":"pt-BR"})");
}

Json minimal_bootstrap() {
  return Json::parse(R"({"service":{"available":true},
    "config":{"loginEnabled":true,"downloadsEnabled":true,"soulseekEnabled":false,
              "youtubeEnabled":true,"telemetryEnabled":false,"termsVersion":"t1",
              "privacyVersion":"p1","experimentalFeatures":[]},
    "termsAcceptanceRequired":false})");
}

// Assigning through a json_pointer creates the path when absent, so "/versionCheck" adds a key;
// base is taken by value, leaving the caller's record untouched.
Json with(Json base, const std::string& pointer, Json value) {
  base[Json::json_pointer(pointer)] = std::move(value);
  return base;
}

// The parent "" is the root pointer, so without(x, "", "config") removes a top-level key.
Json without(Json base, const std::string& parent, const std::string& key) {
  base[Json::json_pointer(parent)].erase(key);
  return base;
}

// Produces the text of a service body, {"data": ...}, for tests that go through envelope_data.
std::string envelope(const Json& data) { return Json{{"data", data}}.dump(); }

TEST(Records, EnvelopeNeedsData) {
  // Each must throw: null data, no data, an empty or non-JSON body, an array root, and trailing
  // text after a valid object.
  const std::string bad[] = {R"({"data":null})", "{}", "", "not json", "[1]", R"({"data":1} x)"};
  for (const auto& body : bad) EXPECT_ANY_THROW(envelope_data(body)) << body;
  // Other top-level members such as error are ignored once data is present.
  EXPECT_EQ(envelope_data(R"({"error":"ignored","data":{"a":1}})"), Json::parse(R"({"a":1})"));
}

TEST(Records, AccountUserReachesThePageWithEveryKey) {
  const auto page = account_user_to_page(account_user_from_service(minimal_user()));
  const char* keys[] = {"id",
                        "spotify_id",
                        "email",
                        "display_name",
                        "avatar_url",
                        "country",
                        "roles",
                        "locale",
                        "last_login_at",
                        "artist_name",
                        "city",
                        "bio",
                        "music_styles",
                        "event_types",
                        "link_instagram",
                        "link_soundcloud",
                        "link_mixcloud",
                        "link_youtube",
                        "link_website"};
  // The page has exactly the 19 listed keys, and the loop checks them in the listed order, so key
  // order is part of what is tested.
  ASSERT_EQ(page.size(), std::size(keys));
  std::size_t i = 0;
  for (const auto& [key, value] : page.items()) EXPECT_EQ(key, keys[i++]);
  // Optional fields absent from the service record read as null, absent lists as empty arrays.
  EXPECT_TRUE(page["email"].is_null());
  EXPECT_EQ(page["music_styles"], Json::array());
  EXPECT_EQ(page["event_types"], Json::array());
  EXPECT_EQ(page["display_name"], "DJ");
  EXPECT_EQ(page["roles"], Json::array({"user"}));

  // Filling some optional fields shows they pass through unchanged, camelCase in and snake_case
  // out.
  auto full = with(minimal_user(), "/email", "a@b.c");
  full["musicStyles"] = {"house"};
  full["linkWebsite"] = "https://dj.example";
  const auto p = account_user_to_page(account_user_from_service(full));
  EXPECT_EQ(p["email"], "a@b.c");
  EXPECT_EQ(p["music_styles"], Json::array({"house"}));
  EXPECT_EQ(p["link_website"], "https://dj.example");
}

TEST(Records, ServiceAnswersOfTheWrongShapeAreRefused) {
  struct Case {
    const char* what;
    Json user;
  };
  // Nulls in list fields, a wrong type and snake_case keys are refused rather than defaulted.
  const Case users[] = {
      {"musicStyles null", with(minimal_user(), "/musicStyles", nullptr)},
      {"displayName missing", without(minimal_user(), "", "displayName")},
      {"roles null", with(minimal_user(), "/roles", nullptr)},
      {"email a number", with(minimal_user(), "/email", 5)},
      {"snake_case keys",
       Json::parse(R"({"id":"u","spotify_id":"s","display_name":"d","roles":[],"locale":"l"})")},
  };
  for (const auto& c : users) EXPECT_ANY_THROW(account_user_from_service(c.user)) << c.what;

  // fileSize must be a non-negative integer, so -1, 1.5 and "10" are all refused; available must
  // be a boolean, so 1 is refused too.
  const Case boots[] = {
      {"experimentalFeatures missing",
       without(minimal_bootstrap(), "/config", "experimentalFeatures")},
      {"config missing", without(minimal_bootstrap(), "", "config")},
      {"available as 1", with(minimal_bootstrap(), "/service/available", 1)},
      {"fileSize negative",
       with(minimal_bootstrap(), "/versionCheck",
            Json::parse(R"({"updateAvailable":true,"mandatory":false,"currentVersion":"0.1.1",
                            "latestVersion":"0.2.0","fileSize":-1})"))},
      {"fileSize fraction", with(minimal_bootstrap(), "/versionCheck",
                                 Json::parse(R"({"updateAvailable":true,"mandatory":false,
                                   "currentVersion":"a","latestVersion":"b","fileSize":1.5})"))},
      {"fileSize text", with(minimal_bootstrap(), "/versionCheck",
                             Json::parse(R"({"updateAvailable":true,"mandatory":false,
                               "currentVersion":"a","latestVersion":"b","fileSize":"10"})"))},
  };
  // The Case struct is reused, so c.user holds a bootstrap record here.
  for (const auto& c : boots) EXPECT_ANY_THROW(bootstrap_result_from_service(c.user)) << c.what;
}

TEST(Records, BootstrapOptionalPartsReadAsNull) {
  auto page = bootstrap_result_to_page(bootstrap_result_from_service(
      with(with(minimal_bootstrap(), "/user", nullptr), "/versionCheck", nullptr)));
  EXPECT_TRUE(page["user"].is_null());
  EXPECT_TRUE(page["version_check"].is_null());
  // Absent optional members inside config and service read as null, and an empty
  // experimentalFeatures stays an empty array.
  EXPECT_TRUE(page["config"]["terms_url"].is_null());
  EXPECT_TRUE(page["service"]["maintenance_message"].is_null());
  EXPECT_EQ(page["config"]["experimental_features"], Json::array());

  auto check = Json::parse(R"({"updateAvailable":true,"mandatory":true,"currentVersion":"0.1.1",
                              "latestVersion":"0.2.0","fileSize":18446744073709551615})");
  auto b = with(with(minimal_bootstrap(), "/versionCheck", check), "/user", minimal_user());
  page = bootstrap_result_to_page(bootstrap_result_from_service(b));
  // 18446744073709551615 is 2^64 − 1, the largest unsigned 64-bit value, so file_size must keep
  // the full unsigned range without rounding or going negative.
  EXPECT_EQ(page["version_check"]["file_size"], 18446744073709551615ull);
  EXPECT_TRUE(page["version_check"]["download_url"].is_null());
  EXPECT_EQ(page["user"]["spotify_id"], "sp1");
  EXPECT_EQ(page["terms_acceptance_required"], false);
}

TEST(Records, LoginResultTakesBothTokens) {
  Json answer = {{"user", minimal_user()}, {"accessToken", "at"}, {"refreshToken", "rt"}};
  // The answer goes through an envelope round trip first; both tokens are required, so dropping
  // refreshToken makes parsing throw.
  const auto login = login_result_from_service(envelope_data(envelope(answer)));
  EXPECT_EQ(login.access_token, "at");
  EXPECT_EQ(login.refresh_token, "rt");
  EXPECT_EQ(login.user.id, "u1");
  answer.erase("refreshToken");
  EXPECT_ANY_THROW(login_result_from_service(answer));
}

TEST(Records, ProfileChangeTravelsFromPageToService) {
  struct Case {
    const char* page;
    const char* service;
  };
  // A null city is dropped like an absent one while an empty string is kept; camelCase page keys
  // and unknown keys such as extra are ignored; the expected service text lists keys
  // alphabetically whatever the page's order.
  const Case cases[] = {
      {"{}", "{}"},
      {R"({"city":null})", "{}"},
      {R"({"city":""})", R"({"city":""})"},
      {R"({"music_styles":[]})", R"({"musicStyles":[]})"},
      {R"({"artistName":"camel","musicStyles":["x"]})", "{}"},
      {R"({"link_website":"w","bio":"b","artist_name":"a","event_types":["club"],"extra":1})",
       R"({"artistName":"a","bio":"b","eventTypes":["club"],"linkWebsite":"w"})"},
  };
  for (const auto& c : cases) {
    const auto request = update_profile_request_from_page(Json::parse(c.page));
    EXPECT_EQ(update_profile_request_to_service(request).dump(), c.service) << c.page;
  }
  // Wrong value types and a non-object root throw.
  EXPECT_ANY_THROW(update_profile_request_from_page(Json::parse(R"({"city":5})")));
  EXPECT_ANY_THROW(update_profile_request_from_page(Json::parse(R"({"music_styles":"house"})")));
  EXPECT_ANY_THROW(update_profile_request_from_page(Json::parse("[]")));
}

}  // namespace
}  // namespace orvale_app_lib::account
