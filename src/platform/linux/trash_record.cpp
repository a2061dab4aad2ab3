#include "platform/linux/trash_record.h"

#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "error/cause_text.h"
#include "fs/file_io.h"
#include "platform/rename.h"

namespace orvale_app_lib::platform {

namespace {

// The Trash numbers a name already taken: x.mp3, x.2.mp3, x.3.mp3, the
// number before the first dot; noext, noext.2.
std::string numbered(const std::string& name, int number) {
  if (number == 1) return name;
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos) return name + "." + std::to_string(number);
  return name.substr(0, dot) + "." + std::to_string(number) + name.substr(dot);
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool same_file(const std::string& path, const struct stat& before) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && st.st_dev == before.st_dev &&
         st.st_ino == before.st_ino && st.st_size == before.st_size;
}

std::string parent_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// The top of the file system that holds the file: the highest folder above
// it on the same device, where that drive's Trash lies.
std::string top_of_drive(const std::string& file, dev_t device) {
  std::string top = parent_of(file);
  while (top != "/") {
    const std::string up = parent_of(top);
    struct stat st {};
    if (::stat(up.c_str(), &st) != 0 || st.st_dev != device) break;
    top = up;
  }
  return top;
}

// The Trash folders the file may have gone to: the user's own, and the two
// a drive has for a user.
std::vector<std::string> trash_folders(const std::string& original, dev_t device) {
  const std::string uid = std::to_string(::geteuid());
  const std::string top = top_of_drive(original, device);
  const std::string base = top == "/" ? "" : top;
  return {std::string(g_get_user_data_dir()) + "/Trash", base + "/.Trash/" + uid,
          base + "/.Trash-" + uid};
}

struct Trashed {
  std::string file;
  std::string record;
};

// Where the file now lies in a Trash, found by what it is rather than by its
// name, so that an older file of the same name is never taken for it.
std::optional<Trashed> find_trashed(const std::string& original, const struct stat& before) {
  const std::string name = original.substr(original.rfind('/') + 1);
  for (const std::string& trash : trash_folders(original, before.st_dev)) {
    for (int number = 1;; ++number) {
      const std::string numbered_name = numbered(name, number);
      const Trashed candidate{trash + "/files/" + numbered_name,
                              trash + "/info/" + numbered_name + ".trashinfo"};
      if (same_file(candidate.file, before)) return candidate;
      if (!exists(candidate.file) && !exists(candidate.record)) break;
    }
  }
  return std::nullopt;
}

std::string line_value(const std::string& text, std::string_view key) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + at, end - at);
    if (line.starts_with(key)) return std::string(line.substr(key.size()));
    at = end + 1;
  }
  return {};
}

// A record the desktop can put the file back by: its group, the file's path
// (whole, or from the drive's top for a drive's own Trash) and the date.
bool names_the_file(const std::string& record_path, const std::string& original) {
  const auto text = fs::read_file(record_path);
  if (!text || !text->starts_with("[Trash Info]\n")) return false;
  const std::string escaped = line_value(*text, "Path=");
  char* path = g_uri_unescape_string(escaped.c_str(), nullptr);
  const std::string named = path ? path : "";
  g_free(path);
  const bool same_path =
      !named.empty() &&
      (named == original ||
       (named.front() != '/' && original.size() > named.size() && original.ends_with("/" + named)));
  // "YYYY-MM-DDThh:mm:ss"
  return same_path && line_value(*text, "DeletionDate=").size() >= 19;
}

}  // namespace

Result<void> keep_only_restorable(const std::string& original, const struct stat& before) {
  const auto trashed = find_trashed(original, before);
  if (!trashed)
    return AppError(
        "O arquivo foi para a Lixeira, mas não foi encontrado lá para conferir o "
        "registro que permite restaurá-lo.");
  if (names_the_file(trashed->record, original)) return {};
  if (const std::error_code back = rename_no_replace(trashed->file, original)) {
    return AppError(
        "A Lixeira não gravou o registro que permite restaurar o arquivo, e ele não "
        "pôde voltar ao lugar: ficou em '" +
        trashed->file + "' (" + system_error_text(back) + ").");
  }
  (void)::unlink(trashed->record.c_str());
  return AppError(
      "A Lixeira não gravou o registro que permite restaurar o arquivo (o disco está cheio ou "
      "falhou?); ele foi deixado onde estava.");
}

}  // namespace orvale_app_lib::platform
