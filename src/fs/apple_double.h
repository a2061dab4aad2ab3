#pragma once

#include <string_view>

namespace orvale_app_lib::fs {

// A macOS AppleDouble companion ("._" + the name of the file it describes):
// the metadata that a Mac writes beside every file on a drive without its own
// support for it. Never audio, whatever its extension says.
inline bool is_apple_double_name(std::string_view name) { return name.starts_with("._"); }

}  // namespace orvale_app_lib::fs
