#pragma once

#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "shell/app_handle.h"

namespace orvale_test {

// A fresh folder under the system temporary folder, removed at scope end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& rel) const { return path_ / rel; }

 private:
  std::filesystem::path path_;
};

void write_text(const std::filesystem::path& path, const std::string& text);
std::string read_text(const std::filesystem::path& path);
// The names a folder lists.
std::set<std::string> names_in(const std::filesystem::path& folder);

// The NUL-terminated texts of `all`, as a program's argument list is kept.
std::vector<std::string> nul_terminated(const std::string& all);

// Entries of the system temporary folder whose names start with `prefix`
// followed by this process's id and a hyphen.
std::vector<std::filesystem::path> temp_leftovers(const std::string& prefix);

// An application handle without a window: events are recorded, the folder
// picker answers what the test queued.
class FakeAppHandle : public orvale_app_lib::shell::AppHandle {
 public:
  explicit FakeAppHandle(std::filesystem::path config_dir = {})
      : config_dir_(std::move(config_dir)) {}

  void emit(const std::string& event, const nlohmann::ordered_json& payload) const override;
  orvale_app_lib::Result<std::filesystem::path> app_config_dir() const override;
  void pick_folder(const std::string& title, const std::optional<std::string>& start,
                   orvale_app_lib::shell::FolderPicked done) const override;
  orvale_app_lib::Result<void> open_url(const std::string& url) const override;
  std::filesystem::path executable_dir() const override { return executable_dir_; }
  std::string package_version() const override { return "0.1.1"; }

  std::vector<std::pair<std::string, nlohmann::json>> events() const;
  std::vector<std::string> opened_urls() const;
  std::vector<std::string> picker_titles() const;
  // The folder each picker was asked to open on, in order.
  std::vector<std::optional<std::string>> picker_starts() const;

  std::optional<std::string> next_pick;
  // The picker drops its callback without calling it, as a dialog destroyed
  // before any answer does.
  bool drop_pick = false;
  bool config_dir_fails = false;
  std::filesystem::path executable_dir_;

 private:
  std::filesystem::path config_dir_;
  mutable std::mutex mu_;
  mutable std::vector<std::pair<std::string, nlohmann::json>> events_;
  mutable std::vector<std::string> urls_;
  mutable std::vector<std::string> titles_;
  mutable std::vector<std::optional<std::string>> starts_;
};

}  // namespace orvale_test
