#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace orvale_test {

// A short real MP3 (LAME, mono, 128 kbps, no tag) of about `seconds` seconds.
std::string mp3_bytes(int seconds);

// Writes an MP3 and, when an artist or title is given, an ID3v2 tag with
// those items (an album only when given).
void write_mp3(const std::filesystem::path& path, std::optional<std::string> artist,
               std::optional<std::string> title, std::optional<std::string> album = std::nullopt,
               int seconds = 2);

// Writes a 16-bit PCM WAV with an ID3v2 tag.
void write_tagged_wav(const std::filesystem::path& path, const std::string& artist,
                      const std::string& title, int seconds = 1);

// Writes a FLAC of `seconds` seconds (as its stream information states) with
// a Vorbis comment naming the artist and title. Its audio is a short MP3's
// frames, as a real FLAC's compressed audio can hold what reads as MPEG
// frames: a reader that trusts a ".mp3" name finds an MP3 in it.
void write_flac_holding_mpeg_frames(const std::filesystem::path& path, const std::string& artist,
                                    const std::string& title, int seconds);

}  // namespace orvale_test
