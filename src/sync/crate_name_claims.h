#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "serato/itch_library.h"

namespace orvale_app_lib::sync::engine {

// Which folder planned each crate file name first. Two folders can plan one
// file: "A%%B" beside "A/B", or "Techno/Peak" beside "Techno/peak", which
// Serato, on the Mac or the PC, reads as one file whatever drive holds it;
// so names are compared with their letters folded to lower case.
class CrateNameClaims {
 public:
  // Why the crate is not to be written when an earlier folder planned its
  // file; nothing, and the name is the crate's, when none did.
  std::optional<std::string> refusal(const serato::itch_library::PlannedCrate& crate,
                                     const std::string& music_folder);

 private:
  std::unordered_map<std::string, const serato::itch_library::PlannedCrate*> first_;
};

}  // namespace orvale_app_lib::sync::engine
