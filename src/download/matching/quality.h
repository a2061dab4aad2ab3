#pragma once

#include <string>

#include "download/matching/candidates.h"

namespace orvale_app_lib::download::matching {

struct Quality {
  int rank = 9;  // 0 best (FLAC) to 9 (unknown)
  std::string label;
};

// The format and bit-rate class of a candidate, with its label for the user.
Quality assess_quality(const SearchCandidate& candidate);

}  // namespace orvale_app_lib::download::matching
