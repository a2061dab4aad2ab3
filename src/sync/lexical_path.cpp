/*
 * Maps paths by their names alone, never touching the disk. normalize_lexically resolves "." and
 * "..", is_within compares whole components, and below_root strips a base; moved_path combines the
 * last two to say where a path lands once its ancestor moves. ensure_within_root checks a request
 * with normalize_lexically, then is_within.
 */
#include "sync/reorganize.h"
#include "sync/reorganize_batch.h"
#include "text/utf8_lossy.h"

namespace orvale_app_lib::sync::reorganize {

std::filesystem::path normalize_lexically(const std::filesystem::path& path) {
  std::filesystem::path out;
  for (const auto& part : path) {
    // An empty part comes from a trailing slash, so "/a/" gives "/a".
    if (part.empty() || part == ".") continue;
    if (part == "/") {
      out = "/";
    } else if (part == "..") {
      // "/" has no relative part, so a ".." past the root stays there: "/a/../../b" gives "/b".
      if (out.has_relative_path()) out = out.parent_path();
    } else {
      out /= part;
    }
  }
  return out;
}

bool is_within(const std::filesystem::path& path, const std::filesystem::path& base) {
  auto it = path.begin();
  for (const auto& part : base) {
    // Whole components are compared, so "/music2/x" is not within "/music".
    if (it == path.end() || *it != part) return false;
    ++it;
  }
  return true;
}

std::string path_text(const std::filesystem::path& path) { return text::utf8_lossy(path.native()); }

std::filesystem::path below_root(const std::filesystem::path& path,
                                 const std::filesystem::path& root) {
  auto it = path.begin();
  // Skips one component per root component: "/m/a/b" below "/m" gives "a/b".
  for (auto r = root.begin(); r != root.end() && it != path.end(); ++r) ++it;
  std::filesystem::path rest;
  for (; it != path.end(); ++it) rest /= *it;
  return rest;
}

std::filesystem::path moved_path(const std::filesystem::path& path,
                                 const std::filesystem::path& from,
                                 const std::filesystem::path& to) {
  if (!is_within(path, from)) return path;
  const std::filesystem::path rest = below_root(path, from);
  // When path equals from, rest is empty and `to` is returned itself, not `to` with a trailing
  // slash.
  return rest.empty() ? to : to / rest;
}

Result<std::filesystem::path> ensure_within_root(const std::filesystem::path& root,
                                                 const std::string& requested) {
  const std::filesystem::path path(requested);
  if (!path.is_absolute()) return AppError("Caminho inválido: '" + requested + "' não é absoluto.");
  std::filesystem::path normalized = normalize_lexically(path);
  if (!is_within(normalized, root)) {
    return AppError("Caminho inválido: '" + requested +
                    "' está fora da pasta de músicas configurada.");
  }
  return normalized;
}

std::vector<std::string> relative_segments(const std::filesystem::path& relative) {
  std::vector<std::string> segments;
  for (const auto& part : relative) {
    if (part.empty()) continue;
    segments.push_back(text::utf8_lossy(part.native()));
  }
  return segments;
}

}  // namespace orvale_app_lib::sync::reorganize
