#include "platform/linux/trash_places.h"

#include <glib.h>
#include <unistd.h>

#include "fs/look_up.h"

namespace orvale_app_lib::platform {

namespace {

std::string parent_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

bool same_file(const struct stat& now, const struct stat& before) {
  return now.st_dev == before.st_dev && now.st_ino == before.st_ino &&
         now.st_size == before.st_size;
}

// The top of the file system that holds the file: the highest folder above
// it on the same device, where that drive's Trash lies.
Result<std::string> top_of_drive(const std::string& file, dev_t device) {
  std::string top = parent_of(file);
  while (top != "/") {
    const std::string up = parent_of(top);
    const fs::LookUp found = fs::look_up(up);
    if (found.failed()) return fs::unreadable(up, found.error());
    if (!found.is(fs::Kind::folder) || found.status().st_dev != device) break;
    top = up;
  }
  return top;
}

// The file in one Trash folder, under its name or a numbered one.
Result<std::optional<TrashedFile>> find_in(const std::string& trash, const std::string& name,
                                           const struct stat& before,
                                           const std::string& recorded_path) {
  for (int number = 1;; ++number) {
    const std::string numbered_name = numbered(name, number);
    const TrashedFile candidate{trash + "/files/" + numbered_name,
                                trash + "/info/" + numbered_name + ".trashinfo", recorded_path};
    const fs::LookUp file = fs::look_up(candidate.file, fs::Links::keep);
    if (file.failed()) return fs::unreadable(candidate.file, file.error());
    if (!file.absent() && same_file(file.status(), before))
      return std::optional<TrashedFile>(candidate);
    const fs::LookUp record = fs::look_up(candidate.record, fs::Links::keep);
    if (record.failed()) return fs::unreadable(candidate.record, record.error());
    if (file.absent() && record.absent()) return std::optional<TrashedFile>();
  }
}

}  // namespace

std::string numbered(const std::string& name, int number) {
  if (number == 1) return name;
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos) return name + "." + std::to_string(number);
  return name.substr(0, dot) + "." + std::to_string(number) + name.substr(dot);
}

// The user's own Trash first, then the two a drive has for a user; the
// drive's top is sought only when the user's own does not hold the file.
Result<std::optional<TrashedFile>> find_trashed(const std::string& original,
                                                const struct stat& before) {
  const std::string name = original.substr(original.rfind('/') + 1);
  ORVALE_ASSIGN(auto in_home,
                find_in(std::string(g_get_user_data_dir()) + "/Trash", name, before, original));
  if (in_home) return in_home;
  const auto top = top_of_drive(original, before.st_dev);
  if (!top) return top.error();
  const std::string base = *top == "/" ? "" : *top;
  std::string from_top = original.substr(base.size());
  while (from_top.starts_with('/')) from_top.erase(0, 1);
  const std::string uid = std::to_string(::geteuid());
  for (const std::string& trash : {base + "/.Trash/" + uid, base + "/.Trash-" + uid}) {
    ORVALE_ASSIGN(auto found, find_in(trash, name, before, from_top));
    if (found) return found;
  }
  return std::optional<TrashedFile>();
}

}  // namespace orvale_app_lib::platform
