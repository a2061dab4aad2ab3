#include <cctype>

#include "fs/look_up.h"
#include "sync/engine.h"

namespace orvale_app_lib::sync::engine {

namespace {

// Whether the path names a folder; a look-up that failed says nothing of it
// and is the error, in the words of the folder it was for.
Result<bool> is_folder(const std::string& path, std::string_view folder_words) {
  const fs::LookUp found = fs::look_up(path);
  if (found.failed()) {
    return AppError("Não foi possível ler " + std::string(folder_words) + " '" + path +
                    "': " + found.cause().message + ".");
  }
  return found.is(fs::Kind::folder);
}

bool is_subcrates_name(const std::filesystem::path& name) {
  constexpr std::string_view kSubcrates = "subcrates";
  const std::string& text = name.native();
  if (text.size() != kSubcrates.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != kSubcrates[i]) return false;
  return true;
}

// The crate folder inside a Serato folder, chosen in its place (a folder
// dialog's completion leads there): crates planned into it would land in
// Subcrates/Subcrates, where Serato never looks. Drives shared with a Mac
// ignore letter case, so neither does this.
bool is_subcrates_folder(const std::string& path) {
  const std::filesystem::path given = std::filesystem::path(path).lexically_normal();
  std::filesystem::path last = given.filename();
  if (last.empty()) last = given.parent_path().filename();
  if (is_subcrates_name(last)) return true;
  std::error_code ec;
  const std::filesystem::path resolved = std::filesystem::canonical(path, ec);
  return !ec && is_subcrates_name(resolved.filename());
}

}  // namespace

Result<void> validate_paths(const SyncOptions& options) {
  ORVALE_ASSIGN(const bool music, is_folder(options.music_library_path, "a pasta das músicas"));
  if (!music) return AppError("Unable to detect your media library. It doesn't exist.");
  ORVALE_ASSIGN(const bool serato, is_folder(options.serato_library_path, "a pasta do Serato"));
  if (!serato) return AppError("Unable to detect your Serato library. It doesn't exist.");
  if (is_subcrates_folder(options.serato_library_path))
    return AppError(
        "A pasta escolhida é a Subcrates, de dentro da biblioteca do Serato: escolha a pasta "
        "_Serato_ que a contém.");
  return {};
}

}  // namespace orvale_app_lib::sync::engine
