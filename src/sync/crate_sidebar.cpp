/*
 * Puts the crate order file of the Serato folder in alphabetical order, turning a missing file or
 * a failed reorder into a warning rather than an error.
 */
#include <sys/stat.h>

#include "serato/order_pref.h"
#include "sync/engine.h"

namespace orvale_app_lib::sync::engine {

SidebarOutcome reorder_crate_sidebar(const fs::OpenFolder& serato_folder) {
  constexpr const char* kOrderFile = "neworder.pref";
  const auto found = serato_folder.status(kOrderFile);
  // A failed status call, nothing there, or anything other than a regular file all count as
  // missing.
  if (!found || !*found || !S_ISREG((*found)->st_mode)) {
    return {false,
            "neworder.pref não encontrado; a ordem das playlists na barra lateral do Serato não "
            "pôde ser ajustada."};
  }
  const auto reordered = serato::order_pref::reorder_alphabetically(serato_folder, kOrderFile);
  if (!reordered) return {false, reordered.error().message};
  return {reordered->changed, std::nullopt};
}

}  // namespace orvale_app_lib::sync::engine
