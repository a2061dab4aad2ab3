#include "commands/settings_commands.h"

#include <filesystem>
#include <future>
#include <memory>

#include "commands/command.h"
#include "commands/config_dir.h"
#include "config/config_file.h"
#include "secrets/secrets.h"

namespace orvale_app_lib::commands {

nlohmann::ordered_json credentials_status_to_json(const CredentialsStatus& s) {
  nlohmann::ordered_json j;
  j["orvale_logged_in"] = s.orvale_logged_in;
  j["soulseek_password_set"] = s.soulseek_password_set;
  return j;
}

Result<config::AppConfig> get_config(const shell::AppHandle& app) {
  ORVALE_ASSIGN(auto dir, config_dir(app));
  return config::load(dir);
}

Result<void> save_config(const shell::AppHandle& app, const config::AppConfig& cfg) {
  ORVALE_ASSIGN(auto dir, config_dir(app));
  return config::save(dir, cfg);
}

Result<CredentialsStatus> get_credentials_status() {
  ORVALE_ASSIGN(auto token, secrets::load("orvale_refresh_token"));
  ORVALE_ASSIGN(auto password, secrets::load("soulseek_password"));
  return CredentialsStatus{token.has_value(), password.has_value()};
}

std::optional<std::string> pick_folder(const shell::AppHandle& app, const std::string& title,
                                       const std::optional<std::string>& start) {
  // One-shot channel owned by the callback alone: when the dialog drops it
  // without a value, the promise goes with it and the wait reads a cancel.
  auto channel = std::make_shared<std::promise<std::optional<std::string>>>();
  auto answered = channel->get_future();
  app.pick_folder(title, start, [channel = std::move(channel)](std::optional<std::string> path) {
    try {
      channel->set_value(std::move(path));
    } catch (const std::future_error&) {
    }
  });
  try {
    return answered.get();
  } catch (const std::future_error&) {
    return std::nullopt;
  }
}

namespace {

// The settings as the page sends them; a path holding NUL, or a relative one,
// is refused like a bad value.
config::AppConfig config_argument(const nlohmann::json& value) {
  config::AppConfig cfg = config::app_config_from_json(value);
  const std::pair<const char*, const std::optional<std::string>*> paths[] = {
      {"music_library_path", &cfg.music_library_path},
      {"serato_library_path", &cfg.serato_library_path},
      {"download_destination_path", &cfg.download_destination_path},
      {"soulseek_share_path", &cfg.soulseek_share_path},
  };
  for (const auto& [key, path] : paths)
    if (*path) json_read::require_path(**path, key);
  return cfg;
}

using StartFolder = std::optional<std::string> (*)(const config::AppConfig&);

// The dialog opens where `start` says from the settings; a picker without
// one, or settings that cannot be read, leave that to the dialog.
Handler picker(std::string title, StartFolder start = nullptr) {
  return [title, start](const Json&, const shell::AppHandle& app) -> Result<Json> {
    std::optional<std::string> folder;
    if (start) {
      if (auto cfg = get_config(app)) folder = start(*cfg);
    }
    auto path = pick_folder(app, title, folder);
    return path ? Json(*path) : Json(nullptr);
  };
}

// Serato keeps its _Serato_ folder beside the music it plays (at the top of
// the drive that holds it), so with none set yet its dialog opens there.
std::optional<std::string> serato_start(const config::AppConfig& cfg) {
  if (cfg.serato_library_path) return cfg.serato_library_path;
  if (!cfg.music_library_path) return std::nullopt;
  std::filesystem::path music(*cfg.music_library_path);
  if (!music.has_filename()) music = music.parent_path();  // a trailing separator
  return music.parent_path().string();
}

}  // namespace

void add_settings_commands(std::vector<Command>& t) {
  t.push_back({"get_config", Runs::main, [](const Json&, const shell::AppHandle& app) {
                 return answer(get_config(app), config::app_config_to_json);
               }});
  t.push_back({"save_config", Runs::main,
               [](const Json& args, const shell::AppHandle& app) -> Result<Json> {
                 ORVALE_ASSIGN(auto cfg, read_arg(args, "config", "save_config", config_argument));
                 return answer_null(save_config(app, cfg));
               }});
  t.push_back({"get_credentials_status", Runs::main, [](const Json&, const shell::AppHandle&) {
                 return answer(get_credentials_status(), credentials_status_to_json);
               }});
  using config::AppConfig;
  t.push_back({"pick_music_folder", Runs::task,
               picker("Selecionar pasta de músicas",
                      [](const AppConfig& c) { return c.music_library_path; })});
  t.push_back(
      {"pick_serato_folder", Runs::task, picker("Selecionar pasta _Serato_", serato_start)});
  t.push_back({"pick_download_folder", Runs::task,
               picker("Selecionar pasta de destino dos downloads",
                      [](const AppConfig& c) { return c.download_destination_path; })});
  t.push_back({"pick_shared_folder", Runs::task,
               picker("Selecionar pasta para compartilhar no Soulseek",
                      [](const AppConfig& c) { return c.soulseek_share_path; })});
  // Duplicates are mostly sought in the music folder, where the dialog opens.
  t.push_back({"pick_duplicates_folder", Runs::task,
               picker("Selecionar pasta para buscar duplicadas",
                      [](const AppConfig& c) { return c.music_library_path; })});
}

}  // namespace orvale_app_lib::commands
