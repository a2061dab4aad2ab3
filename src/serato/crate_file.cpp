/*
 * Holds SeratoCrate's version check, used whenever a header is read, and its column fallback, used
 * whenever a crate is written.
 */
#include "serato/crate_file.h"

namespace orvale_app_lib::serato::crate_file {

Result<void> SeratoCrate::set_version(std::string_view text) {
  if (utf16_len(text) != 4)
    return AppError("Version should be 4 characters long. E.g. default version is '81.0'");
  version = std::string(text);
  return {};
}

std::vector<std::string> SeratoCrate::columns() const {
  if (!column_names.empty()) return column_names;
  return {"song", "artist", "album", "length"};
}

}  // namespace orvale_app_lib::serato::crate_file
