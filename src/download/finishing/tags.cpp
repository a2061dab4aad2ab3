#include "download/finishing/tags.h"

#include <fcntl.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "download/finishing/mp3_structure.h"
#include "download/finishing/white_space.h"
#include "error/cause_text.h"

namespace orvale_app_lib::download {

namespace {

// TagLib says nothing about why it failed; the system does for the open.
std::string open_failure_cause(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno_text(errno);
  ::close(fd);
  return "the file could not be opened";
}

}  // namespace

Result<void> write_tags(const std::filesystem::path& mp3_path,
                        const std::optional<std::string>& artist, const std::string& title) {
  TagLib::MPEG::File file(mp3_path.c_str());
  if (!file.isOpen())
    return AppError("Falha ao abrir MP3 para gravar tags: " + open_failure_cause(mp3_path));
  if (auto readable = readable_as_mp3(file); !readable)
    return AppError("Falha ao ler MP3 para gravar tags: " + readable.error().message);

  TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
  tag->setTitle(TagLib::String(title, TagLib::String::UTF8));
  if (artist && !is_blank(*artist)) tag->setArtist(TagLib::String(*artist, TagLib::String::UTF8));

  if (file.readOnly()) return AppError("Falha ao gravar tags no MP3: file is read only");
  // Only the ID3v2 tag is written; an ID3v1 or APE tag in the file stays as it is.
  if (!file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v4,
                 TagLib::File::DoNotDuplicate))
    return AppError("Falha ao gravar tags no MP3: the tag could not be written");
  return ok();
}

}  // namespace orvale_app_lib::download
