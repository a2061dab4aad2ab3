#include "secrets/secrets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace secrets = orvale_app_lib::secrets;

namespace {

// Runs against the real Secret Service of the test session.
std::string unique_key(const char* base) {
  return std::string(base) + "_test_" + std::to_string(std::random_device{}());
}

TEST(Secrets, LoadSaveDeleteAgainstTheSecretService) {
  auto key = unique_key("orvale_refresh_token");
  auto other = unique_key("soulseek_password");

  auto absent = secrets::load(key);
  ASSERT_TRUE(absent.ok()) << absent.error().message;
  EXPECT_FALSE(absent->has_value());
  EXPECT_TRUE(secrets::delete_(key).ok());  // deleting nothing succeeds

  ASSERT_TRUE(secrets::save(key, "first").ok());
  ASSERT_TRUE(secrets::save(key, "segunda senha ✓").ok());
  ASSERT_TRUE(secrets::save(other, "").ok());
  EXPECT_EQ(secrets::load(key)->value_or("?"), "segunda senha ✓");

  ASSERT_TRUE(secrets::delete_(key).ok());
  EXPECT_FALSE(secrets::load(key)->has_value());
  auto kept = secrets::load(other);
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(kept->value_or("?"), "");  // an empty secret is still an entry
  EXPECT_TRUE(secrets::delete_(other).ok());
}

}  // namespace

namespace {

// Without a reachable Secret Service each operation says it could not open
// the keychain; run in a fresh process so no cached connection helps.
TEST(SecretsDeathTest, UnreachableServiceGivesTheOpenMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto probe = [] {
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orvale-bus", 1);
    const std::string prefix = "Falha ao acessar o armazenamento seguro: ";
    auto load = secrets::load("orvale_refresh_token");
    auto save = secrets::save("orvale_refresh_token", "x");
    auto del = secrets::delete_("orvale_refresh_token");
    bool all =
        !load.ok() && !save.ok() && !del.ok() && load.error().message.rfind(prefix, 0) == 0 &&
        save.error().message.rfind(prefix, 0) == 0 && del.error().message.rfind(prefix, 0) == 0 &&
        load.error().message.size() > prefix.size();
    std::exit(all ? 0 : 1);
  };
  EXPECT_EXIT(probe(), testing::ExitedWithCode(0), "");
}

}  // namespace
