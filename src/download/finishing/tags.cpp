/*
 * Writes an ID3v2 title and artist into an MP3 through a descriptor and proves the result by
 * reading it back. write_tags parses the file with TagLib over a DescriptorStream, snapshots the
 * audio from its first frame onward, and saves only the ID3v2 tag. check_written then settles the
 * file on the drive and compares the tag bytes read at the insertion point with the bytes the
 * stream recorded inserting. It then parses the file again and compares its audio with the
 * snapshot. Every error comes back as a Portuguese sentence that starts with kSaveFailed or
 * another Portuguese prefix.
 */
#include "download/finishing/tags.h"

#include <fcntl.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "download/finishing/descriptor_stream.h"
#include "download/finishing/mp3_structure.h"
#include "download/finishing/white_space.h"
#include "download/finishing/written_audio.h"
#include "error/cause_text.h"
#include "fs/unique_fd.h"

namespace orvale_app_lib::download {

namespace {

constexpr const char* kSaveFailed = "Falha ao gravar tags no MP3: ";
constexpr const char* kNotWhatWasWritten = "o arquivo lido de volta da unidade não é o MP3 gravado";

// A cause inside the sentence: "não há espaço livre no disco".
std::string as_cause(std::string text) {
  // Lower-cases only a leading capital that is followed by a non-capital, so "Acesso negado"
  // becomes "acesso negado" while an all-capital word such as "IO" keeps its case.
  if (text.size() > 1 && text[0] >= 'A' && text[0] <= 'Z' && !(text[1] >= 'A' && text[1] <= 'Z'))
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

AppError save_failed(int err) { return AppError(kSaveFailed + as_cause(errno_text(err))); }

// Read back from the drive: the tag is the bytes written for it, and the
// audio, found by a reader of its own, is what it was before.
Result<void> check_written(int fd, const DescriptorStream& written,
                           const WrittenAudio& audio_before) {
  if (auto settled = settle_on_drive(fd); !settled)
    return AppError(kSaveFailed + as_cause(settled.error().message));
  DescriptorStream stream(fd);
  const TagLib::ByteVector& tag = written.inserted();
  stream.seek(written.inserted_at());
  // An empty inserted tag fails too, since the save must have written one; a short read returns
  // fewer bytes than the tag and so compares unequal.
  if (tag.isEmpty() || stream.readBlock(tag.size()) != tag) {
    if (stream.error() != 0) return save_failed(stream.error());
    return AppError(std::string(kSaveFailed) + kNotWhatWasWritten);
  }
  // Parsed again without reading audio properties, only to find where the audio now starts behind
  // the new tag.
  TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
  const long first_frame = file.isValid() ? file.firstFrameOffset() : -1;
  if (stream.error() != 0) return save_failed(stream.error());
  if (first_frame < 0) return AppError(std::string(kSaveFailed) + kNotWhatWasWritten);
  // The audio is read from its new offset, since a tag of another size shifts it, and it must
  // equal the snapshot taken before the save.
  auto audio_after = read_written_audio(fd, static_cast<std::uint64_t>(first_frame));
  if (!audio_after) return AppError(kSaveFailed + as_cause(audio_after.error().message));
  if (*audio_after != audio_before) return AppError(std::string(kSaveFailed) + kNotWhatWasWritten);
  return ok();
}

}  // namespace

Result<void> write_tags(const std::filesystem::path& mp3_path,
                        const std::optional<std::string>& artist, const std::string& title) {
  const fs::UniqueFd fd(::open(mp3_path.c_str(), O_RDWR | O_CLOEXEC));
  if (fd.get() < 0) return AppError("Falha ao abrir MP3 para gravar tags: " + errno_text(errno));
  return write_tags(fd.get(), artist, title);
}

Result<void> write_tags(int fd, const std::optional<std::string>& artist,
                        const std::string& title) {
  DescriptorStream stream(fd);
  TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance());
  if (stream.error() != 0)
    return AppError("Falha ao ler MP3 para gravar tags: " + errno_text(stream.error()));
  if (auto readable = readable_as_mp3(file); !readable)
    return AppError("Falha ao ler MP3 para gravar tags: " + readable.error().message);

  // Taken before the tag changes, as the baseline that check_written compares against.
  ORVALE_ASSIGN(const WrittenAudio audio_before,
                read_written_audio(fd, static_cast<std::uint64_t>(file.firstFrameOffset())));
  TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
  tag->setTitle(TagLib::String(title, TagLib::String::UTF8));
  if (artist && !is_blank(*artist)) tag->setArtist(TagLib::String(*artist, TagLib::String::UTF8));

  // Only the ID3v2 tag is written; an ID3v1 or APE tag in the file stays as it is.
  const bool saved = file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone,
                               TagLib::ID3v2::v4, TagLib::File::DoNotDuplicate);
  // The stream error is checked before saved, so that an errno from the descriptor is reported
  // rather than the generic message.
  if (stream.error() != 0) return save_failed(stream.error());
  if (!saved) return AppError(std::string(kSaveFailed) + "the tag could not be written");
  return check_written(fd, stream, audio_before);
}

}  // namespace orvale_app_lib::download
