#pragma once

#include <nlohmann/json.hpp>
#include <vector>

#include "download/matching/candidates.h"

namespace orvale_app_lib::download::slskd {

// One candidate per file of every response, in answer order. Keys of the
// wrong type read as missing; anything but an array yields nothing.
std::vector<matching::SearchCandidate> flatten_candidates(const nlohmann::json& answer);

}  // namespace orvale_app_lib::download::slskd
