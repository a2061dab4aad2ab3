/*
 * Registers the three Soulseek commands the page can call and does the work behind them.
 * connect_soulseek checks every text first, copies the request into the stored settings and saves
 * them, keeps a non-blank password in the secret store, then builds the connect settings from what
 * was just stored. It hands those settings to the shared SlskdState and turns each connect phase
 * into a page event. The test and disconnect commands act on that same state object, which is
 * looked up in the app's registry on each call.
 */
#include "commands/soulseek_commands.h"

#include "commands/command.h"
#include "commands/config_dir.h"
#include "commands/slskd_connect_config.h"
#include "config/config_file.h"
#include "download/slskd/child_text.h"
#include "secrets/secrets.h"
#include "text/ascii_blank.h"

namespace orvale_app_lib::commands {

namespace slskd = download::slskd;

namespace {

// Each text here reaches the daemon; one it would get cut is refused before
// anything is stored.
Result<void> refuse_texts_slskd_would_cut(const slskd::ConnectSoulseekRequest& request) {
  ORVALE_TRY(slskd::refuse_nul(request.soulseek_username, "O usuário do Soulseek"));
  // Password and share path are optional; one that is absent has nothing to refuse.
  if (request.soulseek_password)
    ORVALE_TRY(slskd::refuse_nul(*request.soulseek_password, "A senha do Soulseek"));
  if (request.share_path)
    ORVALE_TRY(slskd::refuse_nul(*request.share_path, "A pasta compartilhada"));
  return slskd::refuse_nul(request.host, "O endereço do slskd");
}

}  // namespace

Result<void> connect_soulseek(const shell::AppHandle& app, slskd::SlskdState& state,
                              const slskd::ConnectSoulseekRequest& request,
                              const slskd::ConnectOptions& options) {
  // This runs first, so a refused text ends the command before config.json is read or written and
  // before the keychain is touched.
  ORVALE_TRY(refuse_texts_slskd_would_cut(request));
  ORVALE_ASSIGN(const auto dir, config_dir(app));
  // The whole file is loaded and only the connection fields are replaced, so other settings, such
  // as the library paths, survive the save.
  ORVALE_ASSIGN(auto settings, config::load(dir));
  settings.soulseek_username = request.soulseek_username;
  settings.soulseek_share_enabled = request.share_enabled;
  // Assigned as it comes, so a request with no share path clears any share path stored before.
  settings.soulseek_share_path = request.share_path;
  settings.slskd_host = request.host;
  settings.slskd_port = request.port;
  // The settings are saved before the password and before connecting, so a connect that fails
  // later still leaves them stored.
  ORVALE_TRY(config::save(dir, settings));
  // A missing password or one of only blanks (for example three spaces) leaves the stored secret
  // as it is.
  if (request.soulseek_password && !text::is_ascii_blank(*request.soulseek_password)) {
    ORVALE_TRY(secrets::save(options.keys.password, *request.soulseek_password));
  }
  // Built after the save, so it reads the values just written.
  ORVALE_ASSIGN(auto config, build_slskd_connect_config(app, options.keys));
  return state.connect(
      app, std::move(config),
      [&app](slskd::ConnectPhase phase, std::string_view) {
        app.emit("soulseek-connect-progress", slskd::progress_payload(phase));
      },
      options);
}

Result<void> test_soulseek_connection(slskd::SlskdState& state) { return state.test_connection(); }

Result<void> disconnect_soulseek(slskd::SlskdState& state, const slskd::SecretKeys& keys) {
  // The daemon is stopped before the password is deleted, so a failed deletion returns its error
  // with the daemon already stopped.
  state.stop();
  return secrets::delete_(keys.password);
}

Result<std::shared_ptr<slskd::SlskdState>> shared_slskd_state(const shell::AppHandle& app) {
  auto state = app.states().get<slskd::SlskdState>();
  // A state that was never registered becomes an error answer instead of a null pointer in the
  // commands below.
  if (!state) return AppError("SlskdState is not registered");
  return state;
}

void add_soulseek_commands(std::vector<Command>& t) {
  t.push_back({"connect_soulseek", Runs::task,
               [](const Json& args, const shell::AppHandle& app) -> Result<Json> {
                 ORVALE_ASSIGN(auto request, read_arg(args, "request", "connect_soulseek",
                                                      slskd::connect_request_from_page));
                 ORVALE_ASSIGN(auto state, shared_slskd_state(app));
                 // No options are passed, so the default ConnectOptions and their secret keys
                 // apply.
                 return answer_null(connect_soulseek(app, *state, request));
               }});
  t.push_back({"test_soulseek_connection", Runs::task,
               [](const Json&, const shell::AppHandle& app) -> Result<Json> {
                 ORVALE_ASSIGN(auto state, shared_slskd_state(app));
                 return answer_null(test_soulseek_connection(*state));
               }});
  t.push_back({"disconnect_soulseek", Runs::task,
               [](const Json&, const shell::AppHandle& app) -> Result<Json> {
                 ORVALE_ASSIGN(auto state, shared_slskd_state(app));
                 // The default SecretKeys choose which stored password is deleted.
                 return answer_null(disconnect_soulseek(*state));
               }});
}

}  // namespace orvale_app_lib::commands
