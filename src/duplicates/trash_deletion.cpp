#include "duplicates/trash_deletion.h"

#include <filesystem>

#include "platform/trash.h"

namespace orvale_app_lib::duplicates {

std::vector<DeleteOutcome> delete_tracks_to_trash(const std::vector<std::string>& paths) {
  std::vector<DeleteOutcome> outcomes;
  outcomes.reserve(paths.size());
  for (const auto& path : paths) {
    // A relative path would name whatever lies below the program's working folder.
    if (!std::filesystem::path(path).is_absolute()) {
      outcomes.push_back({path, false, "Caminho inválido: '" + path + "' não é absoluto."});
      continue;
    }
    auto moved = platform::move_to_trash(path);
    if (moved) {
      outcomes.push_back({path, true, std::nullopt});
    } else {
      outcomes.push_back({path, false, moved.error().message});
    }
  }
  return outcomes;
}

}  // namespace orvale_app_lib::duplicates
