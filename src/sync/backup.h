#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "error/result.h"
#include "fs/open_folder.h"

namespace orvale_app_lib::sync::backup {

// This run's backup folder name: the local time as "%Y%m%d-%H%M%S".
std::string new_session_id();
// <base>/Orvale/backups/<name>.
std::filesystem::path backup_root(const std::filesystem::path& base, const std::string& name);

// One run's backup folder, inside the base folder the run holds open. It is
// claimed by its first copy, and a folder that already exists (a run earlier
// in the same second) is never reused: the run takes the name with a suffix
// "-2", "-3", ... instead.
class Session {
 public:
  // The base folder must outlive the session.
  Session(const fs::OpenFolder& base, std::string name);
  // The folder name, with its suffix once one was needed.
  const std::string& name() const { return name_; }
  // Copies <base>/<relative> into this run's folder under the same relative
  // path, through a temporary file, so a copy is whole or absent; a source
  // that is not there is no failure.
  Result<void> copy(const std::filesystem::path& relative);

 private:
  Result<void> claim();

  const fs::OpenFolder& base_;
  std::string name_;
  // The claimed folder, held open for every copy of the run.
  std::optional<fs::OpenFolder> root_;
};

}  // namespace orvale_app_lib::sync::backup
