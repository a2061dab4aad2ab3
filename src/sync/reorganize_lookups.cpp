#include <cerrno>

#include "error/cause_text.h"
#include "fs/read_error.h"
#include "sync/reorganize_batch.h"

namespace orvale_app_lib::sync::reorganize {

Result<std::optional<struct stat>> Lookups::look(const std::filesystem::path& path, bool follow) {
  auto [at, fresh] = seen_.try_emplace({path, follow});
  Answer& answer = at->second;
  if (fresh) {
    struct stat st {};
    if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) == 0)
      answer.found = st;
    else if (!fs::means_gone(errno))
      answer.error = errno;
  }
  if (answer.error != 0) {
    return AppError("Não foi possível ler '" + path_text(path) + "': " + errno_text(answer.error) +
                    ".");
  }
  return answer.found;
}

}  // namespace orvale_app_lib::sync::reorganize
