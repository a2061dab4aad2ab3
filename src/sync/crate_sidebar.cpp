#include <sys/stat.h>

#include "serato/order_pref.h"
#include "sync/engine.h"

namespace orvale_app_lib::sync::engine {

namespace {

constexpr const char* kOrderFile = "neworder.pref";

SidebarOutcome not_found() {
  return {false,
          "neworder.pref não encontrado; a ordem das playlists na barra lateral do Serato não "
          "pôde ser ajustada."};
}

SidebarOutcome outcome_of(const Result<serato::order_pref::ReorderResult>& reordered) {
  if (!reordered) return {false, reordered.error().message};
  return {reordered->changed, std::nullopt};
}

}  // namespace

SidebarOutcome reorder_crate_sidebar(const std::filesystem::path& serato_dir) {
  const std::filesystem::path pref = serato_dir / kOrderFile;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(pref, ec)) return not_found();
  return outcome_of(serato::order_pref::reorder_alphabetically(pref));
}

SidebarOutcome reorder_crate_sidebar(const fs::OpenFolder& serato_folder) {
  const auto found = serato_folder.status(kOrderFile);
  if (!found || !*found || !S_ISREG((*found)->st_mode)) return not_found();
  return outcome_of(serato::order_pref::reorder_alphabetically(serato_folder, kOrderFile));
}

}  // namespace orvale_app_lib::sync::engine
