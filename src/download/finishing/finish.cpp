#include "download/finishing/finish.h"

#include <functional>

#include "download/finishing/destination.h"
#include "download/finishing/file_name.h"
#include "download/finishing/no_replace_rename.h"
#include "download/finishing/partial_file_record.h"
#include "download/finishing/soulseek_check.h"
#include "download/finishing/stream_encode.h"
#include "download/finishing/tags.h"
#include "download/finishing/temporary_file.h"
#include "fs/drive_flush.h"
#include "fs/file_io.h"
#include "text/utf8_lossy.h"

namespace orvale_app_lib::download {

namespace {

constexpr std::uint32_t kSoulseekBitrateKbps = 320;

using FillTemporary = std::function<Result<void>(TemporaryFile&, const std::atomic<bool>& stop)>;

std::string unplaced_message(const std::error_code& cause, const std::filesystem::path& kept) {
  return AppError::from_io(cause).message + ". O MP3 completo ficou em " +
         text::utf8_lossy(kept.string()) + ".";
}

FinishingControl& control_of(const FinishingOptions& options) {
  return options.control ? *options.control : FinishingControl::process();
}

// The file is whole and tagged under its name: a drive that does not confirm
// it is a warning, not a lost track (trying again would make a second copy).
void flush_placed(const std::filesystem::path& placed, const FinishingOptions& options) {
  auto flushed = options.flush ? options.flush(placed) : fs::written(placed);
  if (flushed.ok() || !options.warn) return;
  options.warn("o MP3 foi salvo, mas a unidade não confirmou a gravação (" +
               flushed.error().message + "); confira o arquivo antes de desconectá-la");
}

// Makes the temporary file of the first free name whose temporary name is
// free too (the next number while anything has it), fills it, tags it and
// moves it to a name nobody has taken meanwhile, which may be a later number
// than the one first chosen. A failure before the file is whole removes it; a
// whole, tagged file that cannot be moved into place is kept, and the message
// says where.
Result<std::filesystem::path> place_tagged_mp3(const std::filesystem::path& folder,
                                               const std::optional<std::string>& artist,
                                               const std::string& title,
                                               const audio::SourceFile& source,
                                               const FillTemporary& fill,
                                               const FinishingOptions& options) {
  FinishingControl& control = control_of(options);
  const auto running = control.begin();
  if (!running) return AppError(kFinishingStopped);
  const std::string file_name = build_file_name(artist, title);
  CandidateName candidate = first_free_candidate(folder, file_name, 1);
  // Declared first so that the note outlives the file it names.
  std::optional<PartialFileRecord> record;
  std::optional<TemporaryFile> temporary;
  for (;;) {
    ORVALE_ASSIGN(temporary, TemporaryFile::claim(temporary_path_for(candidate.path)));
    if (temporary) break;
    candidate = first_free_candidate(folder, file_name, candidate.number + 1);
  }
  record = PartialFileRecord::make(control.records_folder(), temporary->path());
  ORVALE_TRY(fill(*temporary, control.stop_flag()));
  if (control.stop_flag()) return AppError(kFinishingStopped);
  // What was copied or encoded is what was opened, unchanged since.
  ORVALE_TRY(source.unchanged());
  ORVALE_TRY(write_tags(temporary->path(), artist, title));
  for (;;) {
    const std::error_code renamed = rename_no_replace(temporary->path(), candidate.path);
    if (!renamed) {
      temporary->placed();
      // On the drive before the track is reported finished.
      flush_placed(candidate.path, options);
      return candidate.path;
    }
    if (renamed != std::errc::file_exists) {
      temporary->placed();
      return AppError(unplaced_message(renamed, temporary->path()));
    }
    candidate = first_free_candidate(folder, file_name, candidate.number + 1);
  }
}

FillTemporary encoded(const audio::SourceFile& source, std::uint32_t bitrate_kbps,
                      const FinishingOptions& options) {
  const auto max_length = length_limit(options.expected_length, options.margin);
  return [&source, bitrate_kbps, max_length](TemporaryFile& file, const std::atomic<bool>& stop) {
    return encode_into(file, source, bitrate_kbps, max_length, stop);
  };
}

}  // namespace

Result<std::filesystem::path> convert_to_mp3(const std::filesystem::path& source,
                                             const std::filesystem::path& destination_folder,
                                             const std::optional<std::string>& artist,
                                             const std::string& title, std::uint32_t bitrate_kbps,
                                             const FinishingOptions& options) {
  ORVALE_ASSIGN(const audio::SourceFile opened, audio::SourceFile::open(source));
  return place_tagged_mp3(destination_folder, artist, title, opened,
                          encoded(opened, bitrate_kbps, options), options);
}

Result<std::filesystem::path> finish_checked_file(const CheckedFile& checked,
                                                  const std::filesystem::path& destination_folder,
                                                  const std::optional<std::string>& artist,
                                                  const std::string& title,
                                                  const FinishingOptions& options) {
  if (checked.plain_mp3) {
    const FillTemporary copy = [&checked](TemporaryFile& file, const std::atomic<bool>& stop) {
      return file.copy_from(checked.source, stop);
    };
    return place_tagged_mp3(destination_folder, artist, title, checked.source, copy, options);
  }
  return place_tagged_mp3(destination_folder, artist, title, checked.source,
                          encoded(checked.source, kSoulseekBitrateKbps, options), options);
}

Result<std::filesystem::path> finalize_downloaded_audio(
    const std::filesystem::path& downloaded, const std::filesystem::path& destination_folder,
    const std::optional<std::string>& artist, const std::string& title,
    const FinishingOptions& options) {
  ORVALE_ASSIGN(const CheckedFile checked, check_soulseek_file(downloaded, {}, options));
  return finish_checked_file(checked, destination_folder, artist, title, options);
}

}  // namespace orvale_app_lib::download
