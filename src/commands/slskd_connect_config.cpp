/*
 * Assembles what is needed to connect to slskd from the saved settings and the secret store.
 * build_slskd_connect_config fails unless a username and a password are set. It creates the API
 * key the first time and places slskd's folders under the config folder's "slskd".
 */
#include "commands/slskd_connect_config.h"

#include "commands/config_dir.h"
#include "config/config_file.h"
#include "http/uuid_v4.h"
#include "secrets/secrets.h"
#include "text/ascii_blank.h"

namespace orvale_app_lib::commands {

namespace {

// Returns the stored key, or else saves a new UUID v4 first, so later calls get the same key. A
// failed save returns its error.
Result<std::string> api_key(const std::string& entry) {
  ORVALE_ASSIGN(auto stored, secrets::load(entry));
  if (stored) return *stored;
  ORVALE_ASSIGN(auto key, http::try_new_uuid_v4());
  ORVALE_TRY(secrets::save(entry, key));
  return key;
}

}  // namespace

Result<download::slskd::SlskdConnectConfig> build_slskd_connect_config(
    const shell::AppHandle& app, const download::slskd::SecretKeys& keys) {
  ORVALE_ASSIGN(const auto dir, config_dir(app));
  ORVALE_ASSIGN(const auto settings, config::load(dir));
  // A username made only of ASCII blanks counts as unset.
  if (!settings.soulseek_username || text::is_ascii_blank(*settings.soulseek_username)) {
    return AppError("Configure o usuário do Soulseek antes de continuar.");
  }
  ORVALE_ASSIGN(const auto password, secrets::load(keys.password));
  if (!password) return AppError("Configure a senha do Soulseek antes de continuar.");
  // For a config folder /c the folders are /c/slskd/data, /c/slskd/downloads and
  // /c/slskd/incomplete.
  const auto root = dir / "slskd";
  ORVALE_ASSIGN(auto key, api_key(keys.api_key));

  download::slskd::SlskdConnectConfig c;
  c.host = settings.slskd_host;
  c.port = settings.slskd_port;
  c.username = *settings.soulseek_username;
  c.password = *password;
  c.api_key = std::move(key);
  c.app_dir = root / "data";
  c.downloads_dir = root / "downloads";
  c.incomplete_dir = root / "incomplete";
  c.share_enabled = settings.soulseek_share_enabled;
  c.share_path = settings.soulseek_share_path;
  return c;
}

}  // namespace orvale_app_lib::commands
