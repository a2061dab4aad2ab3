/*
 * Decides, crate by crate in planning order, whether a crate may keep its file name. The first
 * crate whose name, folded to lower case, is seen claims it, and each later crate landing on that
 * name gets a message naming both folders.
 */
#include "sync/crate_name_claims.h"

#include "duplicates/unicode_text.h"
#include "sync/engine.h"

namespace orvale_app_lib::sync::engine {

std::optional<std::string> CrateNameClaims::refusal(const serato::itch_library::PlannedCrate& crate,
                                                    const std::string& music_folder) {
  // try_emplace stores only on the first sight of the folded name, keeping a pointer to that
  // crate, which must stay valid for later calls.
  const auto [claim, first] =
      first_.try_emplace(duplicates::unicode_lower(crate.file_name), &crate);
  if (first) return std::nullopt;
  const serato::itch_library::PlannedCrate& earlier = *claim->second;
  const std::string both = "As pastas '" + folder_text(music_folder, earlier.segments) + "' e '" +
                           folder_text(music_folder, crate.segments) + "'";
  const std::string later = "a playlist da segunda não foi sincronizada.";
  // Identical names and names that differ only in case get different wording.
  if (earlier.file_name == crate.file_name)
    return both + " dão o mesmo arquivo de playlist, '" + crate.file_name + "'; " + later;
  return both + " dão arquivos de playlist cujos nomes só diferem em maiúsculas e minúsculas, '" +
         earlier.file_name + "' e '" + crate.file_name + "', que o Serato lê como um só arquivo; " +
         later;
}

}  // namespace orvale_app_lib::sync::engine
