/*
 * Tests the Soulseek commands against an SlskdFixture: connect_soulseek writes the settings to the
 * config folder and the password to the secret store, then builds the daemon settings and starts
 * or reaches slskd, emitting progress events along the way. The cases pin the order of these
 * steps. Settings are saved before a blank user or password is refused, while text holding a NUL
 * is refused before anything is saved. Disconnecting ends the process and deletes only the
 * password. connect_request_from_page is checked on both its keyed-object and six-value array
 * forms, with its exact refusal texts. The helpers build a request on the fixture's port and read
 * back what was saved.
 */
#include "commands/soulseek_commands.h"

#include <gtest/gtest.h>

#include "slskd_fixture.h"
#include "support/command_lookup.h"

namespace slskd = orvale_app_lib::download::slskd;
namespace commands = orvale_app_lib::commands;
namespace secrets = orvale_app_lib::secrets;
using orvale_test::SlskdFixture;

namespace {

slskd::ConnectSoulseekRequest request(SlskdFixture& f, std::optional<std::string> password) {
  slskd::ConnectSoulseekRequest r;
  r.soulseek_username = "ana_dj";
  r.soulseek_password = std::move(password);
  r.host = "127.0.0.1";
  r.port = f.port;
  return r;
}

// Reads back the config that connect_soulseek wrote into the fixture's config folder, so tests can
// compare single fields or the whole struct.
orvale_app_lib::config::AppConfig saved(SlskdFixture& f) {
  return *orvale_app_lib::config::load(f.config_dir());
}

// The inner optional is nullopt when nothing is stored under the key, which is what the checks
// after a disconnect expect.
std::optional<std::string> stored(const std::string& key) { return *secrets::load(key); }

}  // namespace

TEST(SoulseekCommands, ConnectSavesTheSettingsAndPasswordThenConnectsEmittingEachStep) {
  SlskdFixture f;
  // Installing it lets connect launch a daemon, and that launch writes standin-launch.json in the
  // app folder, which is read below.
  f.install_standin();
  auto r = request(f, "s3nh@");
  r.share_enabled = true;  // without a path: nothing is shared
  {
    // Seeds a config with an old share path and a library path. Connect must replace the share
    // path with the request's (none here) and leave music_library_path as read.
    auto before = saved(f);
    before.soulseek_share_path = "/old/share";
    before.music_library_path = "/music";
    ASSERT_TRUE(orvale_app_lib::config::save(f.config_dir(), before).ok());
  }
  slskd::SlskdState state;

  auto result = commands::connect_soulseek(f.app, state, r, f.options());
  ASSERT_TRUE(result.ok()) << result.error().message;
  const auto settings = saved(f);
  EXPECT_EQ(settings.soulseek_username, "ana_dj");
  EXPECT_TRUE(settings.soulseek_share_enabled);
  // The request had no share_path, so the saved "/old/share" is cleared rather than kept.
  EXPECT_EQ(settings.soulseek_share_path, std::nullopt);
  EXPECT_EQ(settings.slskd_port, f.port);
  EXPECT_EQ(settings.music_library_path, "/music");  // the rest stays as read
  EXPECT_EQ(stored(f.secrets.keys.password), "s3nh@");
  const auto launch =
      nlohmann::json::parse(orvale_test::read_text(f.app_dir() / "standin-launch.json"));
  // Sharing is enabled but no path is given, so the daemon is launched with no_share_scan set to
  // true.
  EXPECT_EQ(launch["no_share_scan"], true);

  const auto events = f.app.events();
  // Five progress events, all under one name, running from checking_installation to connected.
  ASSERT_EQ(events.size(), 5u);
  for (const auto& [name, payload] : events) EXPECT_EQ(name, "soulseek-connect-progress");
  EXPECT_EQ(events.front().second.dump(),
            R"({"message":"Verificando instalação do slskd…","phase":"checking_installation"})");
  EXPECT_EQ(events.back().second["phase"], "connected");
  EXPECT_EQ(slskd::progress_payload(slskd::ConnectPhase::connected).dump(),
            R"({"phase":"connected","message":"Conectado à rede Soulseek."})");

  // Disconnecting ends the daemon and forgets only the password.
  const int pid = *state.daemon_pid();
  // The API key is read now so it can be shown to survive the disconnect unchanged.
  const auto api_key = stored(f.secrets.keys.api_key);
  ASSERT_TRUE(api_key);
  ASSERT_TRUE(commands::disconnect_soulseek(state, f.secrets.keys).ok());
  EXPECT_TRUE(orvale_test::process_gone(pid));
  EXPECT_FALSE(state.has_session());
  EXPECT_EQ(stored(f.secrets.keys.password), std::nullopt);
  EXPECT_EQ(stored(f.secrets.keys.api_key), api_key);
  EXPECT_EQ(saved(f), settings);
  // A second disconnect finds no session and no password, and still succeeds.
  EXPECT_TRUE(commands::disconnect_soulseek(state, f.secrets.keys).ok());  // nothing left: fine
}

TEST(SoulseekCommands, SettingsAreSavedBeforeTheSettingsBuilderRefuses) {
  SlskdFixture f;
  slskd::SlskdState state;

  // A username of spaces is refused by the settings builder, but by then the config holds it and
  // the password is stored, which proves the saving comes first.
  auto blank_user = request(f, "s3nh@");
  blank_user.soulseek_username = "   ";
  EXPECT_EQ(commands::connect_soulseek(f.app, state, blank_user, f.options()).error().message,
            "Configure o usuário do Soulseek antes de continuar.");
  EXPECT_EQ(saved(f).soulseek_username, "   ");
  EXPECT_EQ(stored(f.secrets.keys.password), "s3nh@");
  // Clears the stored password so each pass of the loop below starts with none.
  ASSERT_TRUE(secrets::delete_(f.secrets.keys.password).ok());

  // No password in the request and none stored; a blank one is not stored either.
  for (std::optional<std::string> password :
       {std::optional<std::string>(), std::optional<std::string>("  ")}) {
    auto r = request(f, password);
    r.host = "10.0.0.9";
    EXPECT_EQ(commands::connect_soulseek(f.app, state, r, f.options()).error().message,
              "Configure a senha do Soulseek antes de continuar.");
    EXPECT_EQ(saved(f).slskd_host, "10.0.0.9");
    EXPECT_EQ(stored(f.secrets.keys.password), std::nullopt);
  }
  EXPECT_FALSE(state.has_session());
}

TEST(SoulseekCommands, ABlankPasswordKeepsTheStoredOne) {
  SlskdFixture f;
  ASSERT_TRUE(secrets::save(f.secrets.keys.password, "guardada").ok());
  // A remote host that answers nothing: the builder has run by the time it fails.
  auto r = request(f, "   ");
  r.host = "127.0.0.2";
  // A free loopback port has nothing listening, and with the 100 ms limit the API check fails
  // quickly once the builder has run.
  r.port = orvale_test::free_loopback_port();
  slskd::SlskdState state;
  auto result =
      commands::connect_soulseek(f.app, state, r, f.options(std::chrono::milliseconds(100)));
  EXPECT_EQ(result.error().message,
            "Não foi possível acessar a API do slskd. Confira o host e a porta em Configurações "
            "avançadas.");
  EXPECT_EQ(stored(f.secrets.keys.password), "guardada");
  // The builder created an API key, and the failed connection does not remove it.
  EXPECT_TRUE(stored(f.secrets.keys.api_key));  // created by the builder, kept

  // Disconnecting a remote session touches no process.
  ASSERT_TRUE(commands::disconnect_soulseek(state, f.secrets.keys).ok());
  EXPECT_FALSE(state.has_session());
}

// Accepts an object read by key, with unknown keys ignored, absent optionals left as nullopt and
// the username kept untrimmed. It also accepts an array of exactly six values in the order
// username, password, share_enabled, share_path, host, port.
TEST(SoulseekCommands, TheRequestIsReadByKeyOrAsSixValues) {
  using Json = nlohmann::json;
  auto ok = slskd::connect_request_from_page(Json::parse(
      R"({"soulseek_username":" ana ","share_enabled":false,"host":"localhost","port":5030,"extra":1})"));
  EXPECT_EQ(ok.soulseek_username, " ana ");
  EXPECT_EQ(ok.soulseek_password, std::nullopt);
  EXPECT_EQ(ok.share_path, std::nullopt);
  auto listed = slskd::connect_request_from_page(
      Json::parse(R"(["ana", "pw", true, "/share", "10.0.0.5", 65535])"));
  EXPECT_EQ(listed.soulseek_password, "pw");
  EXPECT_EQ(listed.share_path, "/share");
  EXPECT_EQ(listed.port, 65535);

  // Each refusal is thrown as an exception whose what() must match exactly: a missing field, a
  // port above 65535 (not a u16), a wrong type, a five-value array, or a bare string.
  struct Case {
    const char* json;
    const char* message;
  } refused[] = {
      {R"({"share_enabled":false,"host":"h","port":1})", "missing field `soulseek_username`"},
      {R"({"soulseek_username":"a","host":"h","port":1})", "missing field `share_enabled`"},
      {R"({"soulseek_username":"a","share_enabled":false,"port":1})", "missing field `host`"},
      {R"({"soulseek_username":"a","share_enabled":false,"host":"h"})", "missing field `port`"},
      {R"({"soulseek_username":"a","share_enabled":false,"host":"h","port":65536})",
       "invalid value: integer `65536`, expected u16 at key `port`"},
      {R"({"soulseek_username":"a","share_enabled":"yes","host":"h","port":1})",
       "invalid type: string \"yes\", expected a boolean at key `share_enabled`"},
      {R"(["a", null, false, null, "h"])",
       "invalid length 5, expected struct ConnectSoulseekRequest with 6 elements"},
      {R"("a")", "invalid type: string \"a\", expected struct ConnectSoulseekRequest"},
  };
  for (const auto& c : refused) {
    try {
      slskd::connect_request_from_page(Json::parse(c.json));
      // Reached only when parsing did not throw, which means a refused input was accepted.
      ADD_FAILURE() << c.json;
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.json;
    }
  }
}

TEST(SoulseekCommands, ARefusedRequestSavesNothingAndTestBeforeConnectSaysSo) {
  SlskdFixture f;
  // Going through the command registry, the request without host fails while its arguments are
  // read, so no config.json is ever written.
  auto r = orvale_test::command("connect_soulseek")
               .run(nlohmann::ordered_json::parse(
                        R"({"request":{"soulseek_username":"a","share_enabled":false,"port":1}})"),
                    f.app);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().message.find("missing field `host`"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(f.config_dir() / "config.json"));

  slskd::SlskdState state;
  // A fresh state has no session, so the connection test refuses with the not-yet-connected
  // message.
  EXPECT_EQ(commands::test_soulseek_connection(state).error().message,
            "O slskd ainda não foi conectado.");
}

// The daemon would get each of these cut at the NUL: refused before any of
// them is stored, and no daemon started.
TEST(SoulseekCommands, ATextWithANulIsRefusedBeforeAnythingIsSaved) {
  using namespace std::string_literals;
  SlskdFixture f;
  f.install_standin();
  // A password already stored must survive each refused attempt.
  ASSERT_TRUE(secrets::save(f.secrets.keys.password, "guardada").ok());
  struct Case {
    const char* what;
    void (*spoil)(slskd::ConnectSoulseekRequest&);
    const char* message_start;
  } cases[] = {
      {"password", [](auto& r) { r.soulseek_password = "Zq7antes\0depois"s; },
       "A senha do Soulseek contém um caractere nulo"},
      {"user", [](auto& r) { r.soulseek_username = "ana\0dj"s; },
       "O usuário do Soulseek contém um caractere nulo"},
      {"share",
       [](auto& r) {
         // Sharing must be on for the share path to be used and checked.
         r.share_enabled = true;
         r.share_path = "/musica\0/x"s;
       },
       "A pasta compartilhada contém um caractere nulo"},
      {"host", [](auto& r) { r.host = "127.0.0.1\0evil"s; },
       "O endereço do slskd contém um caractere nulo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case spoils one field of an otherwise good request and uses a fresh state.
    auto r = request(f, "Zq7-nova");
    c.spoil(r);
    slskd::SlskdState state;
    const auto result = commands::connect_soulseek(f.app, state, r, f.options());
    ASSERT_FALSE(result.ok());
    // rfind with position 0 returning 0 is a starts-with check on the message.
    EXPECT_EQ(result.error().message.rfind(c.message_start, 0), 0u) << result.error().message;
    EXPECT_FALSE(std::filesystem::exists(f.config_dir() / "config.json"));
    EXPECT_EQ(stored(f.secrets.keys.password), "guardada");
    EXPECT_FALSE(state.has_session());
  }
  // No case launched the daemon, since the launch file was never written.
  EXPECT_FALSE(std::filesystem::exists(f.app_dir() / "standin-launch.json"));
}
