#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "download/finishing/finishing_control.h"
#include "download/finishing/length_limit.h"
#include "error/result.h"
#include "fs/open_folder.h"

namespace orvale_app_lib::download {

struct FinishingOptions {
  // How long the track plays; nothing when unknown. A source that plays far
  // longer or shorter is refused (see play_bounds).
  std::optional<std::chrono::milliseconds> expected_length;
  LengthMargin margin;
  // The program's own when null.
  FinishingControl* control = nullptr;
  // Puts the placed file on its drive; fs::written when null.
  std::function<Result<void>(const std::filesystem::path&)> flush;
  // Told what went wrong once the file was whole under its final name: the
  // track is finished all the same. Dropped when null.
  std::function<void(const std::string&)> warn;
  // The destination folder as a batch opened it at its start: files are made,
  // tagged and renamed through it, and only while its path still leads to
  // it. Opened by each step at the destination path when null.
  std::shared_ptr<const fs::OpenFolder> destination;
  // How long the source itself was said to play (a peer's length, a video's
  // duration); nothing when not said. The audio is held to it.
  std::optional<std::chrono::milliseconds> announced_length;
};

// How a finishing step words a destination whose drive has gone.
Result<void> destination_still_on_its_drive(const fs::OpenFolder& destination);

struct CheckedFile;

// Decodes any audio file and writes it, encoded at the given bit rate and
// tagged, under a free "<artist> - <title>.mp3" in the destination folder.
// Blocking; answers the finished file's path. Nothing is left behind on a
// failure, but for a whole MP3 that could not be given its name: it stays
// under its temporary name, which the message gives.
Result<std::filesystem::path> convert_to_mp3(const std::filesystem::path& source,
                                             const std::filesystem::path& destination_folder,
                                             const std::optional<std::string>& artist,
                                             const std::string& title, std::uint32_t bitrate_kbps,
                                             const FinishingOptions& options = {});

// For a file fetched from Soulseek, once check_soulseek_file has passed it: a
// plain MP3 is copied as it is (its other tags kept), anything else is
// decoded and encoded at 320 kbps. Blocking.
Result<std::filesystem::path> finish_checked_file(const CheckedFile& checked,
                                                  const std::filesystem::path& destination_folder,
                                                  const std::optional<std::string>& artist,
                                                  const std::string& title,
                                                  const FinishingOptions& options = {});

// check_soulseek_file, then finish_checked_file. Blocking.
Result<std::filesystem::path> finalize_downloaded_audio(
    const std::filesystem::path& downloaded, const std::filesystem::path& destination_folder,
    const std::optional<std::string>& artist, const std::string& title,
    const FinishingOptions& options = {});

}  // namespace orvale_app_lib::download
