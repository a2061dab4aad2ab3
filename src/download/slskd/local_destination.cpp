/*
 * Predicts the folder and file name slskd gives a download from the peer's remote path. The path
 * is split on both separator kinds, refused if it names no file or holds "." or "..", rejoined,
 * stripped of a drive or "@@" share root, and split again. The file's parent segment becomes the
 * folder.
 */
#include "download/slskd/local_destination.h"

#include <vector>

namespace orvale_app_lib::download::slskd {

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }
bool is_ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// For example "Music\\\\CD1/01.mp3" splits into "Music", "CD1", "01.mp3".
std::vector<std::string> segments_of(std::string_view path) {
  std::vector<std::string> segments;
  std::string current;
  for (char c : path) {
    if (is_separator(c)) {
      if (!current.empty()) segments.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(c == '\0' ? '_' : c);
    }
  }
  if (!current.empty()) segments.push_back(std::move(current));
  return segments;
}

// The root slskd strips before it takes the parent folder: "C:", or "@@" and
// at least five letters or digits.
std::string_view without_root(std::string_view path) {
  if (path.size() >= 2 &&
      ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z')) &&
      path[1] == ':') {
    // "C:\\x" loses three characters and "C:x" loses two.
    path.remove_prefix(path.size() > 2 && is_separator(path[2]) ? 3 : 2);
  }
  if (path.size() >= 2 && path.substr(0, 2) == "@@") {
    std::size_t end = 2;
    while (end < path.size() && is_ascii_alnum(path[end])) ++end;
    // "@@abcde/x" has five letters, so it leaves "x"; "@@abc/x" has only three and stays whole.
    if (end - 2 >= 5)
      path.remove_prefix(end < path.size() && is_separator(path[end]) ? end + 1 : end);
  }
  return path;
}

}  // namespace

std::optional<LocalDestination> local_destination(std::string_view remote) {
  const std::vector<std::string> all = segments_of(remote);
  for (const std::string& s : all)
    if (s == "." || s == "..") return std::nullopt;
  // A trailing separator means the name ends in a folder, not a file.
  if (all.empty() || is_separator(remote.back())) return std::nullopt;

  LocalDestination where;
  where.name = all.back();
  // Empty segments go before the root is looked for, as slskd cleans the
  // whole name first.
  std::string joined;
  // Rejoined with '/' so without_root sees a single separator kind and no empty segments.
  for (const std::string& s : all) joined += (joined.empty() ? "" : "/") + s;
  const std::vector<std::string> unrooted = segments_of(without_root(joined));
  // A name that is only a root, such as "C:", leaves nothing and is refused.
  if (unrooted.empty()) return std::nullopt;
  // "@@abcde\\CD1\\01.mp3" gives folder "CD1"; "C:\\01.mp3" leaves one segment, so the folder
  // stays empty.
  if (unrooted.size() >= 2) where.folder = unrooted[unrooted.size() - 2];
  return where;
}

}  // namespace orvale_app_lib::download::slskd
