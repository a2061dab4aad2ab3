#pragma once

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "error/result.h"
#include "shell/state_registry.h"

namespace orvale_app_lib::shell {

using FolderPicked = std::function<void(std::optional<std::string>)>;

// What the core asks of the desktop shell. The GTK shell implements it; tests
// give their own.
class AppHandle {
 public:
  virtual ~AppHandle() = default;

  // Delivers to the page callbacks subscribed at this moment; never fails.
  virtual void emit(const std::string& event, const nlohmann::ordered_json& payload) const = 0;
  // The per-user configuration folder; computed, not created.
  virtual Result<std::filesystem::path> app_config_dir() const = 0;
  // Shows a folder chooser on the main loop, opened on `start` when that is
  // a folder; `done` runs once, on any thread.
  virtual void pick_folder(const std::string& title, const std::optional<std::string>& start,
                           FolderPicked done) const = 0;
  virtual Result<void> open_url(const std::string& url) const = 0;
  // The folder that holds the executable and its companion programs.
  virtual std::filesystem::path executable_dir() const = 0;
  virtual std::string package_version() const = 0;

  StateRegistry& states() const { return states_; }

 private:
  mutable StateRegistry states_;
};

}  // namespace orvale_app_lib::shell
