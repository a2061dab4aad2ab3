#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "error/result.h"
#include "fs/unique_fd.h"

namespace orvale_app_lib::fs {

// Opens a regular file for reading without waiting: a named pipe with no
// writer, or a device, in a file's place is refused by what it is instead of
// hanging the read. A folder answers EISDIR's text. Relative to the folder
// held open, or to the working folder (AT_FDCWD).
Result<UniqueFd> open_to_read(int folder_fd, const std::filesystem::path& path);

// Whole-file reads and writes with the system's own error texts.
Result<std::string> read_file(const std::filesystem::path& path);
Result<std::string> read_utf8_file(const std::filesystem::path& path);
Result<void> write_file(const std::filesystem::path& path, std::string_view bytes);
// Reads the open descriptor to its end, past interruptions.
Result<std::string> read_all(int fd);
// Writes every byte to the open descriptor, past interruptions and short writes.
Result<void> write_all(int fd, std::string_view bytes);
// Copies the bytes only, into a new or emptied file: drives without Unix modes
// (FAT through FUSE) refuse the mode a full copy would carry over.
Result<void> copy_contents(const std::filesystem::path& from, const std::filesystem::path& to);
Result<void> create_dir_all(const std::filesystem::path& path);
// The path with every link on the way followed, as the system resolves it.
Result<std::string> real_path(const std::string& path);
bool is_valid_utf8(std::string_view text);

}  // namespace orvale_app_lib::fs
