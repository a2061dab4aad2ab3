#include "download/finishing/finish.h"

#include <functional>

#include "download/finishing/destination.h"
#include "download/finishing/file_name.h"
#include "download/finishing/no_replace_rename.h"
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
void flush_placed(const fs::OpenFolder& folder, const std::filesystem::path& placed,
                  const FinishingOptions& options) {
  // By path: a path that leads elsewhere now would flush another drive.
  auto flushed = destination_still_on_its_drive(folder);
  if (flushed.ok()) flushed = options.flush ? options.flush(placed) : fs::written(placed);
  if (flushed.ok() || !options.warn) return;
  options.warn("o MP3 foi salvo, mas a unidade não confirmou a gravação (" +
               flushed.error().message + "); confira o arquivo antes de desconectá-la");
}

enum class Whereabouts { placed, kept, unknown };

// Where a file is after its rename failed: the drive's listing says, the
// system's cache of names may not (it keeps what it knew before the call).
Whereabouts whereabouts_after(const fs::OpenFolder& folder, const TemporaryFile& temporary,
                              const std::string& final_name) {
  if (const auto listed = folder.lists({temporary.name(), final_name})) {
    if ((*listed)[0]) return Whereabouts::kept;
    return (*listed)[1] ? Whereabouts::placed : Whereabouts::unknown;
  }
  if (temporary.is_named(final_name)) return Whereabouts::placed;
  return temporary.is_named(temporary.name()) ? Whereabouts::kept : Whereabouts::unknown;
}

// Makes the temporary file of the first free name whose temporary name is
// free too (the next number while anything has it), fills it, tags it and
// moves it to a name nobody has taken meanwhile, which may be a later number
// than the one first chosen. A failure before the file is whole removes it; a
// whole, tagged file that cannot be moved into place is kept, and the message
// says where. Every step goes through the destination folder held open, and
// none once its path leads elsewhere.
Result<std::filesystem::path> place_tagged_mp3(const std::filesystem::path& folder_path,
                                               const std::optional<std::string>& artist,
                                               const std::string& title,
                                               const audio::SourceFile& source,
                                               const FillTemporary& fill,
                                               const FinishingOptions& options) {
  FinishingControl& control = control_of(options);
  const auto running = control.begin();
  if (!running) return AppError(kFinishingStopped);
  std::shared_ptr<const fs::OpenFolder> folder = options.destination;
  if (!folder) {
    ORVALE_ASSIGN(fs::OpenFolder opened, fs::OpenFolder::open(folder_path));
    folder = std::make_shared<const fs::OpenFolder>(std::move(opened));
  }
  ORVALE_TRY(destination_still_on_its_drive(*folder));
  const std::string file_name = build_file_name(artist, title);
  const auto next_free = [&](std::uint64_t from) {
    return first_free_candidate(folder->fd(), folder->path(), file_name, from);
  };
  ORVALE_ASSIGN(CandidateName candidate, next_free(1));
  std::optional<TemporaryFile> temporary;
  for (;;) {
    ORVALE_ASSIGN(temporary,
                  TemporaryFile::claim(*folder, temporary_path_for(candidate.name).string()));
    if (temporary) break;
    ORVALE_ASSIGN(candidate, next_free(candidate.number + 1));
  }
  temporary->note_in(control.records_folder());
  ORVALE_TRY(fill(*temporary, control.stop_flag()));
  if (control.stop_flag()) return AppError(kFinishingStopped);
  // What was copied or encoded is what was opened, unchanged since.
  ORVALE_TRY(source.unchanged());
  ORVALE_TRY(destination_still_on_its_drive(*folder));
  ORVALE_TRY(write_tags(temporary->fd(), artist, title));
  for (;;) {
    ORVALE_TRY(destination_still_on_its_drive(*folder));
    const std::error_code renamed =
        rename_no_replace(folder->fd(), temporary->name(), candidate.name,
                          {control.records_folder(), folder->path()});
    const Whereabouts where = renamed && renamed != std::errc::file_exists
                                  ? whereabouts_after(*folder, *temporary, candidate.name)
                                  : Whereabouts::unknown;
    // A rename that was done and then answered an error has placed it all the same.
    if (!renamed || where == Whereabouts::placed) {
      temporary->placed();
      // On the drive before the track is reported finished.
      flush_placed(*folder, candidate.path, options);
      return candidate.path;
    }
    if (renamed != std::errc::file_exists) {
      if (where != Whereabouts::kept) return AppError::from_io(renamed);
      temporary->placed();
      return AppError(unplaced_message(renamed, temporary->path()));
    }
    ORVALE_ASSIGN(candidate, next_free(candidate.number + 1));
  }
}

FillTemporary encoded(const audio::SourceFile& source, std::uint32_t bitrate_kbps,
                      const FinishingOptions& options) {
  const audio::PlayBounds bounds =
      play_bounds(options.expected_length, options.announced_length, options.margin);
  return [&source, bitrate_kbps, bounds](TemporaryFile& file, const std::atomic<bool>& stop) {
    return encode_into(file, source, bitrate_kbps, bounds, stop);
  };
}

}  // namespace

Result<void> destination_still_on_its_drive(const fs::OpenFolder& destination) {
  return destination.still_on_its_drive("A pasta de destino", "o download");
}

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
