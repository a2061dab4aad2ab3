#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "error/result.h"

namespace orvale_app_lib::download {

// "orvale-yt-{pid}-{millis}".
std::string youtube_temp_folder_name(long pid, std::int64_t millis);

// A new folder of that name, for this process and the current UTC time, in
// the system temporary folder; only this user can enter it. The name is never
// one that already exists: another download that started in the same
// millisecond, or a folder someone else placed there, moves it on by one.
Result<std::filesystem::path> make_youtube_temp_folder();

// Removes the folder and everything in it; failures are ignored.
void remove_youtube_temp_folder(const std::filesystem::path& folder);

}  // namespace orvale_app_lib::download
