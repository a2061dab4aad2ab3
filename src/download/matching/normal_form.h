#pragma once

#include <set>
#include <string>
#include <string_view>

namespace orvale_app_lib::download::matching {

using WordSet = std::set<std::string>;

// Lower case, the Portuguese accents folded, "feat."/"ft."/" com " dropped,
// everything but letters and digits turned into single blanks.
std::string normalize(std::string_view text);

// The accent folding of normalize: 24 accented Latin letters, nothing else.
char32_t strip_accent(char32_t c);

// The words of the normal form; an empty normal form gives one empty word.
WordSet tokens(std::string_view text);

// Share of the non-empty wanted words found; 0 when there are none.
double token_overlap(const WordSet& wanted, const WordSet& found);

}  // namespace orvale_app_lib::download::matching
