#pragma once

#include <string>
#include <string_view>

namespace orvale_app_lib::duplicates {

// The comparison form of an artist or title: lower-cased, featuring part cut,
// punctuation turned into blanks, blanks collapsed and trimmed.
std::string normalize(std::string_view text);

// Drops the first whole word whose letters and digits spell "ft", "feat" or
// "featuring", and every word after it; the kept words are joined by one blank.
std::string strip_featuring(std::string_view text);

}  // namespace orvale_app_lib::duplicates
