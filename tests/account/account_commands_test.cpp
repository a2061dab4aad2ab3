// Needs a keychain: run under tools/with-session.sh.
#include "commands/account_commands.h"

#include <gtest/gtest.h>

#include "commands/command.h"
#include "devservice/standin_service.h"
#include "support/account_session.h"
#include "support/command_lookup.h"
#include "support/loopback.h"
#include "support/test_support.h"

namespace orvale_app_lib::commands {
namespace {

using orvale_test::command;

class AccountCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    orvale_test::bypass_proxies_for_loopback();
    ASSERT_TRUE(standin_.start());
    app_.states().manage(std::make_shared<account::AccountState>(
        orvale_test::session_settings(standin_.base_url(), key_)));
  }
  orvale_test::TestRefreshTokenKey key_;
  orvale_standin::StandinService standin_;
  orvale_test::TempDir dir_;
  // dir_ is declared before app_, so it is constructed first and its path already exists when app_
  // is built from it.
  orvale_test::FakeAppHandle app_{dir_.path()};
};

TEST_F(AccountCommandsTest, AllRunAsTasks) {
  for (const char* name :
       {"bootstrap_app", "account_login", "account_logout", "accept_terms", "update_profile"}) {
    // The command name is streamed so a failing iteration says which of the five commands it was.
    EXPECT_EQ(command(name).runs, Runs::task) << name;
  }
}

TEST_F(AccountCommandsTest, UpdateProfileRefusesABadRequest) {
  auto missing = command("update_profile").run(Json::object(), app_);
  ASSERT_FALSE(missing.ok());
  // A missing `request` key fails argument parsing, and the whole message is pinned verbatim.
  EXPECT_EQ(missing.error().message,
            "invalid args `request` for command `update_profile`: command update_profile missing "
            "required key request");
  auto wrong = command("update_profile").run(Json::parse(R"({"request":{"city":5}})"), app_);
  ASSERT_FALSE(wrong.ok());
  // rfind(prefix, 0) returns 0 only when the message starts with the prefix, so just the start is
  // pinned and the type detail after it may vary.
  EXPECT_EQ(wrong.error().message.rfind(
                "invalid args `request` for command `update_profile`: invalid type", 0),
            0u)
      << wrong.error().message;
}

TEST_F(AccountCommandsTest, BootstrapAnonymouslyThenSignedIn) {
  auto anonymous = command("bootstrap_app").run(Json::object(), app_);
  ASSERT_TRUE(anonymous.ok()) << anonymous.error().message;
  EXPECT_TRUE((*anonymous)["user"].is_null());
  EXPECT_EQ((*anonymous)["service"]["available"], true);
  EXPECT_EQ((*anonymous)["terms_acceptance_required"], false);
  // The anonymous bootstrap sends version, platform, arch and channel in that order as its query.
  EXPECT_EQ(standin_.received().bootstrap_queries.at(0),
            "version=0.1.1&platform=linux&arch=x64&channel=stable");

  ASSERT_TRUE(orvale_app_lib::secrets::save(key_.key(), standin_.issue_session()).ok());
  auto signed_in = command("bootstrap_app").run(Json::object(), app_);
  ASSERT_TRUE(signed_in.ok());
  EXPECT_EQ((*signed_in)["user"]["display_name"], "DJ Local");
  EXPECT_EQ((*signed_in)["terms_acceptance_required"], true);

  ASSERT_TRUE(command("accept_terms").run(Json::object(), app_).ok());
  auto profile = command("update_profile")
                     .run(Json::parse(R"({"request":{"city":"Recife","music_styles":[]}})"), app_);
  ASSERT_TRUE(profile.ok()) << profile.error().message;
  EXPECT_EQ((*profile)["city"], "Recife");
  // The page's snake_case music_styles reaches the service as camelCase musicStyles, with the
  // empty list kept rather than dropped.
  EXPECT_EQ(standin_.received().profile_updates.at(0).dump(),
            R"({"city":"Recife","musicStyles":[]})");
  auto after = command("bootstrap_app").run(Json::object(), app_);
  // Terms accepted earlier in this test are no longer required on the next bootstrap.
  EXPECT_EQ((*after)["terms_acceptance_required"], false);

  auto out = command("account_logout").run(Json::object(), app_);
  ASSERT_TRUE(out.ok());
  // Logout returns JSON null, and the bootstrap after it is anonymous again.
  EXPECT_TRUE(out->is_null());
  EXPECT_TRUE((*command("bootstrap_app").run(Json::object(), app_))["user"].is_null());
}

}  // namespace
}  // namespace orvale_app_lib::commands
