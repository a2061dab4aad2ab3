#include "serato/order_pref.h"
#include "sync/engine.h"

namespace orvale_app_lib::sync::engine {

SidebarOutcome reorder_crate_sidebar(const std::filesystem::path& serato_dir) {
  const std::filesystem::path pref = serato_dir / "neworder.pref";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(pref, ec)) {
    return {false,
            "neworder.pref não encontrado; a ordem das playlists na barra lateral do Serato não "
            "pôde ser ajustada."};
  }
  auto reordered = serato::order_pref::reorder_alphabetically(pref);
  if (!reordered) return {false, reordered.error().message};
  return {reordered->changed, std::nullopt};
}

}  // namespace orvale_app_lib::sync::engine
