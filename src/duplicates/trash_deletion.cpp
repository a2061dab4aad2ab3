#include "duplicates/trash_deletion.h"

#include <cerrno>
#include <filesystem>
#include <string_view>

#include "duplicates/audio_walk.h"
#include "fs/file_io.h"
#include "fs/look_up.h"
#include "platform/trash.h"

namespace orvale_app_lib::duplicates {

namespace {

bool has_dot_component(std::string_view path) {
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    if (part == "." || part == "..") return true;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return false;
}

// The file the path names: its folder with every link on the way followed,
// then its own name, which must be a regular audio file and not a link; else
// why not. The Trash service resolves "." and ".." as text, so
// "Link/../x.mp3" would trash a file other than the one the link leads to,
// and a trailing "/" or "/." would trash the file before it; the file is
// handed over by its real path, so that it goes to the Trash of the drive
// that holds it whatever links lead there.
Result<std::string> file_named_by(const std::string& path) {
  const std::string quoted = "'" + path + "'";
  if (!std::filesystem::path(path).is_absolute())
    return AppError("Caminho inválido: " + quoted + " não é absoluto.");
  if (has_dot_component(path))
    return AppError("Caminho inválido: " + quoted + " tem um componente '.' ou '..'.");
  if (path.ends_with('/')) return AppError("Caminho inválido: " + quoted + " termina em '/'.");
  const std::size_t slash = path.rfind('/');
  ORVALE_ASSIGN(const std::string folder, fs::real_path(slash == 0 ? "/" : path.substr(0, slash)));
  const std::string file = (folder == "/" ? "" : folder) + path.substr(slash);
  const fs::LookUp found = fs::look_up(file, fs::Links::keep);
  if (found.failed()) return found.cause();
  if (found.absent()) return AppError::from_errno(ENOENT);
  if (!found.is(fs::Kind::file))
    return AppError(quoted + " não é um arquivo comum; só arquivos de áudio vão para a Lixeira.");
  if (!is_audio_file(path))
    return AppError(quoted +
                    " não é um arquivo de áudio; só arquivos de áudio vão para a Lixeira.");
  return file;
}

}  // namespace

std::vector<DeleteOutcome> delete_tracks_to_trash(const std::vector<std::string>& paths) {
  std::vector<DeleteOutcome> outcomes;
  outcomes.reserve(paths.size());
  for (const auto& path : paths) {
    const auto file = file_named_by(path);
    if (!file) {
      outcomes.push_back({path, false, file.error().message});
      continue;
    }
    auto moved = platform::move_to_trash(*file);
    if (moved) {
      outcomes.push_back({path, true, std::nullopt});
    } else {
      outcomes.push_back({path, false, moved.error().message});
    }
  }
  return outcomes;
}

}  // namespace orvale_app_lib::duplicates
