#include "duplicates/trash_deletion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string_view>
#include <variant>

#include "duplicates/audio_walk.h"
#include "fs/unique_fd.h"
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

// Whether a link can only have been made or changed by the administrator:
// it and the folder holding it are root's, and no one else may write there
// (/home -> /data/home). Any other may have replaced a folder since the scan.
bool set_by_administrator(const struct stat& link, const struct stat& holder) {
  return link.st_uid == 0 && holder.st_uid == 0 && (holder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The last component's metadata, reached folder by folder from "/" without
// following a link that anyone but the administrator can have placed; else
// why not. The path is absolute, without "." or ".." or a trailing "/".
std::variant<struct stat, std::string> walk_to(const std::string& path) {
  fs::UniqueFd folder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return AppError::from_errno(errno).message;
  std::string_view rest(path);
  std::string walked;
  for (;;) {
    while (rest.starts_with('/')) rest.remove_prefix(1);
    const auto slash = rest.find('/');
    const std::string name(rest.substr(0, slash));
    struct stat st;
    if (::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
      return AppError::from_errno(errno).message;
    if (slash == std::string_view::npos) return st;
    rest.remove_prefix(slash);
    walked += "/" + name;
    int flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    if (S_ISLNK(st.st_mode)) {
      struct stat holder;
      if (::fstat(folder.get(), &holder) != 0 || !set_by_administrator(st, holder)) {
        return "Caminho inválido: '" + path + "' passa pelo link '" + walked +
               "'; a pasta pode ter mudado desde a busca.";
      }
    } else {
      flags |= O_NOFOLLOW;
    }
    const int next = ::openat(folder.get(), name.c_str(), flags);
    if (next < 0) return AppError::from_errno(errno).message;
    folder = fs::UniqueFd(next);
  }
}

// Why the path is not sent to the Trash; nothing when it names a regular
// audio file as it stands. The Trash service resolves "." and ".." as text,
// so "Link/../x.mp3" would trash a file other than the one the link leads
// to, and a trailing "/" or "/." would trash the file before it; a link is
// looked at itself, not followed, so what is checked is what is moved, and a
// folder on the way that became a link since the scan is not gone through.
std::optional<std::string> refusal_of(const std::string& path) {
  const std::string quoted = "'" + path + "'";
  if (!std::filesystem::path(path).is_absolute())
    return "Caminho inválido: " + quoted + " não é absoluto.";
  if (has_dot_component(path))
    return "Caminho inválido: " + quoted + " tem um componente '.' ou '..'.";
  if (path.ends_with('/')) return "Caminho inválido: " + quoted + " termina em '/'.";
  auto walked = walk_to(path);
  if (auto* refused = std::get_if<std::string>(&walked)) return std::move(*refused);
  const struct stat& st = std::get<struct stat>(walked);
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
