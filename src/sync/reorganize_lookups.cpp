#include "fs/look_up.h"
#include "sync/reorganize_batch.h"

namespace orvale_app_lib::sync::reorganize {

Result<std::optional<struct stat>> Lookups::look(const std::filesystem::path& path, bool follow) {
  auto [at, fresh] = seen_.try_emplace({path, follow});
  Answer& answer = at->second;
  if (fresh) {
    const fs::LookUp found = fs::look_up(path, follow ? fs::Links::follow : fs::Links::keep);
    // A link followed to nothing leads to nothing to move or to move into.
    if (found.failed())
      answer.error = found.error();
    else if (!found.absent() && !found.is(fs::Kind::broken_link))
      answer.found = found.status();
  }
  if (answer.error != 0) return fs::unreadable(path_text(path), answer.error);
  return answer.found;
}

}  // namespace orvale_app_lib::sync::reorganize
