#include "duplicates/trash_deletion.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string_view>

#include "duplicates/audio_walk.h"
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

// Why the path is not sent to the Trash; nothing when it names a regular
// audio file as it stands. The Trash service resolves "." and ".." as text,
// so "Link/../x.mp3" would trash a file other than the one the link leads
// to, and a trailing "/" or "/." would trash the file before it; a link is
// looked at itself, not followed, so what is checked is what is moved.
std::optional<std::string> refusal_of(const std::string& path) {
  const std::string quoted = "'" + path + "'";
  if (!std::filesystem::path(path).is_absolute())
    return "Caminho inválido: " + quoted + " não é absoluto.";
  if (has_dot_component(path))
    return "Caminho inválido: " + quoted + " tem um componente '.' ou '..'.";
  if (path.ends_with('/')) return "Caminho inválido: " + quoted + " termina em '/'.";
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return AppError::from_errno(errno).message;
  if (!S_ISREG(st.st_mode))
    return quoted + " não é um arquivo comum; só arquivos de áudio vão para a Lixeira.";
  if (!is_audio_file(path))
    return quoted + " não é um arquivo de áudio; só arquivos de áudio vão para a Lixeira.";
  return std::nullopt;
}

}  // namespace

std::vector<DeleteOutcome> delete_tracks_to_trash(const std::vector<std::string>& paths) {
  std::vector<DeleteOutcome> outcomes;
  outcomes.reserve(paths.size());
  for (const auto& path : paths) {
    if (auto refused = refusal_of(path)) {
      outcomes.push_back({path, false, std::move(*refused)});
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
