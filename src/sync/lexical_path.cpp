#include "sync/reorganize.h"
#include "text/utf8_lossy.h"

namespace orvale_app_lib::sync::reorganize {

std::filesystem::path normalize_lexically(const std::filesystem::path& path) {
  std::filesystem::path out;
  for (const auto& part : path) {
    if (part.empty() || part == ".") continue;
    if (part == "/") {
      out = "/";
    } else if (part == "..") {
      if (out.has_relative_path()) out = out.parent_path();
    } else {
      out /= part;
    }
  }
  return out;
}

namespace {

bool starts_with_components(const std::filesystem::path& path,
                            const std::filesystem::path& prefix) {
  auto it = path.begin();
  for (const auto& part : prefix) {
    if (it == path.end() || *it != part) return false;
    ++it;
  }
  return true;
}

}  // namespace

Result<std::filesystem::path> ensure_within_root(const std::filesystem::path& root,
                                                 const std::string& requested) {
  const std::filesystem::path path(requested);
  if (!path.is_absolute()) return AppError("Caminho inválido: '" + requested + "' não é absoluto.");
  std::filesystem::path normalized = normalize_lexically(path);
  if (!starts_with_components(normalized, root)) {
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
