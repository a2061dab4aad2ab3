#pragma once

#include <array>
#include <string_view>

namespace orvale_test {

// The folders Linux, macOS and Windows keep on a drive's top for themselves,
// as they spell them.
inline constexpr std::array<std::string_view, 12> kDriveSystemFolders = {
    ".Trash",
    ".Trash-0",
    ".Trash-1000",
    ".Trashes",
    ".Spotlight-V100",
    ".fseventsd",
    ".TemporaryItems",
    ".DocumentRevisions-V100",
    "System Volume Information",
    "$RECYCLE.BIN",
    "$Recycle.Bin",
    "lost+found"};

// Names that only look like them and hold music like any other folder.
inline constexpr std::array<std::string_view, 3> kLookalikeFolders = {"Trash", ".Trash-old",
                                                                      "Spotlight"};

}  // namespace orvale_test
