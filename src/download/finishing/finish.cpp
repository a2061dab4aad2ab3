#include "download/finishing/finish.h"

#include <functional>
#include <vector>

#include "download/audio/decode.h"
#include "download/audio/encode.h"
#include "download/finishing/destination.h"
#include "download/finishing/file_name.h"
#include "download/finishing/no_replace_rename.h"
#include "download/finishing/tags.h"
#include "download/finishing/temporary_file.h"
#include "fs/file_io.h"

namespace orvale_app_lib::download {

namespace {

constexpr std::uint32_t kSoulseekBitrateKbps = 320;

using FillTemporary = std::function<Result<void>(TemporaryFile&)>;

// Claims the temporary file of the first free name (the next one while another
// step holds it), fills it, tags it and moves it to a name nobody has taken
// meanwhile, which may be a later number than the one first chosen.
Result<std::filesystem::path> place_tagged_mp3(const std::filesystem::path& folder,
                                               const std::string& file_name,
                                               CandidateName candidate, const FillTemporary& fill,
                                               const std::optional<std::string>& artist,
                                               const std::string& title) {
  std::optional<TemporaryFile> temporary;
  for (;;) {
    ORVALE_ASSIGN(temporary, TemporaryFile::claim(temporary_path_for(candidate.path)));
    if (temporary) break;
    candidate = first_free_candidate(folder, file_name, candidate.number + 1);
  }
  ORVALE_TRY(fill(*temporary));
  if (auto tagged = write_tags(temporary->path(), artist, title); !tagged) {
    std::error_code ignored;
    std::filesystem::remove(temporary->path(), ignored);
    return std::move(tagged).error();
  }
  for (;;) {
    const std::error_code renamed = rename_no_replace(temporary->path(), candidate.path);
    if (!renamed) return candidate.path;
    if (renamed != std::errc::file_exists) return AppError::from_io(renamed);
    candidate = first_free_candidate(folder, file_name, candidate.number + 1);
  }
}

Result<std::vector<unsigned char>> decode_and_encode(const std::filesystem::path& source,
                                                     std::uint32_t bitrate_kbps) {
  ORVALE_ASSIGN(auto pcm, audio::decode_to_pcm(source));
  return audio::encode_mp3(pcm, bitrate_kbps);
}

FillTemporary write_bytes(const std::vector<unsigned char>& mp3) {
  return [&mp3](TemporaryFile& file) { return file.write_all(mp3.data(), mp3.size()); };
}

std::string lower_case_extension(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  if (!fs::is_valid_utf8(ext)) return "";
  // Only ASCII letters can lower-case to "mp3".
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

}  // namespace

Result<std::filesystem::path> convert_to_mp3(const std::filesystem::path& source,
                                             const std::filesystem::path& destination_folder,
                                             const std::optional<std::string>& artist,
                                             const std::string& title, std::uint32_t bitrate_kbps) {
  ORVALE_ASSIGN(const auto mp3, decode_and_encode(source, bitrate_kbps));
  const std::string file_name = build_file_name(artist, title);
  const CandidateName candidate = first_free_candidate(destination_folder, file_name, 1);
  return place_tagged_mp3(destination_folder, file_name, candidate, write_bytes(mp3), artist,
                          title);
}

Result<std::filesystem::path> finalize_downloaded_audio(
    const std::filesystem::path& downloaded, const std::filesystem::path& destination_folder,
    const std::optional<std::string>& artist, const std::string& title) {
  const std::string file_name = build_file_name(artist, title);
  const CandidateName candidate = first_free_candidate(destination_folder, file_name, 1);
  if (lower_case_extension(downloaded) == "mp3") {
    const FillTemporary copy = [&downloaded](TemporaryFile& file) {
      return file.copy_from(downloaded);
    };
    return place_tagged_mp3(destination_folder, file_name, candidate, copy, artist, title);
  }
  ORVALE_ASSIGN(const auto mp3, decode_and_encode(downloaded, kSoulseekBitrateKbps));
  return place_tagged_mp3(destination_folder, file_name, candidate, write_bytes(mp3), artist,
                          title);
}

}  // namespace orvale_app_lib::download
