#include "download/finishing/temporary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "download/finishing/file_name.h"
#include "fs/file_io.h"
#include "fs/look_up.h"
#include "fs/refused_name.h"
#include "text/utf8_lossy.h"

namespace orvale_app_lib::download {

namespace {

constexpr std::size_t kCopyChunk = 256 * 1024;

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The drive would not make a file of that name, while it makes one of a
// plain name there: the name is at fault, not a permission.
AppError refused_name(int error, const std::string& temporary_name) {
  std::string shown = temporary_name;
  if (shown.ends_with(kTemporarySuffix)) shown.resize(shown.size() - kTemporarySuffix.size());
  shown = "\"" + text::utf8_lossy(shown + ".mp3") + "\"";
  if (error == ENAMETOOLONG)
    return AppError("O nome do arquivo " + shown +
                    " é longo demais para o sistema de arquivos da unidade.");
  if (error == EINVAL || error == EILSEQ)
    return AppError("O nome do arquivo " + shown +
                    " tem caracteres que o sistema de arquivos da unidade não aceita.");
  return AppError("O sistema de arquivos da unidade recusou o nome do arquivo " + shown + ".");
}

}  // namespace

Result<std::optional<TemporaryFile>> TemporaryFile::claim(const fs::OpenFolder& folder,
                                                          const std::string& name) {
  if (name.find('\0') != std::string::npos) return AppError::from_errno(EINVAL);
  // Exclusive and without following links: an entry of that name, even a
  // dangling link, is left as it is and the caller takes another name.
  const auto create = [&] {
    return ::openat(folder.fd(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0666);
  };
  int fd = create();
  int error = fd < 0 ? errno : 0;
  // The name is at fault only when the drive refuses it again while it takes
  // a plain name: one failed call on the way (a look-up the drive could not
  // answer) says nothing of the name.
  if (fd < 0 && fs::may_refuse_name(error) && fs::takes_plain_name(folder)) {
    fd = create();
    if (fd < 0 && errno == error) return refused_name(error, name);
    error = fd < 0 ? errno : 0;
  }
  if (fd >= 0) return std::optional<TemporaryFile>(TemporaryFile(folder, name, fd));
  if (error == EEXIST) return std::optional<TemporaryFile>();
  return AppError::from_errno(error);
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : folder_(other.folder_),
      name_(std::move(other.name_)),
      path_(std::move(other.path_)),
      fd_(other.fd_),
      placed_(other.placed_),
      record_(std::move(other.record_)) {
  other.fd_ = -1;
  other.record_.reset();
}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
  if (this != &other) {
    close_and_discard();
    folder_ = other.folder_;
    name_ = std::move(other.name_);
    path_ = std::move(other.path_);
    fd_ = other.fd_;
    placed_ = other.placed_;
    record_ = std::move(other.record_);
    other.fd_ = -1;
    other.record_.reset();
  }
  return *this;
}

TemporaryFile::~TemporaryFile() { close_and_discard(); }

void TemporaryFile::note_in(const std::filesystem::path& records_folder) {
  const fs::LookUp opened = fs::look_up_fd(fd_, path_);
  if (opened.is(fs::Kind::file))
    record_ = PartialFileRecord::make(records_folder, path_, opened.status());
}

bool TemporaryFile::is_named(const std::string& name) const {
  const fs::LookUp opened = fs::look_up_fd(fd_, path_);
  const fs::LookUp named = fs::look_up_at(folder_->fd(), name, fs::Links::keep);
  return opened.is(fs::Kind::file) && named.is(fs::Kind::file) &&
         same_file(opened.status(), named.status());
}

bool TemporaryFile::remove_if_still_named() const {
  const fs::LookUp named = fs::look_up_at(folder_->fd(), name_, fs::Links::keep);
  if (named.failed()) return false;
  if (named.absent()) return true;
  const fs::LookUp opened = fs::look_up_fd(fd_, path_);
  if (opened.failed()) return false;
  // Once let go, another step may have claimed a new file under the name.
  if (!same_file(opened.status(), named.status())) return true;
  return ::unlinkat(folder_->fd(), name_.c_str(), 0) == 0 || errno == ENOENT;
}

void TemporaryFile::close_and_discard() {
  if (fd_ < 0) return;
  // A file its drive would not let go (pulled, failing) keeps its note, so
  // that it is removed once the drive is back.
  if (!placed_ && !remove_if_still_named() && record_) record_->leave();
  record_.reset();
  ::close(fd_);
  fd_ = -1;
}

Result<void> TemporaryFile::write_all(const void* data, std::size_t size) {
  return fs::write_all(fd_, std::string_view(static_cast<const char*>(data), size));
}

Result<void> TemporaryFile::copy_from(const audio::SourceFile& source,
                                      const std::atomic<bool>& stop) {
  std::vector<char> buffer(kCopyChunk);
  for (std::uint64_t done = 0; done < source.size();) {
    if (stop.load(std::memory_order_relaxed)) return AppError(kFinishingStopped);
    ORVALE_ASSIGN(const std::size_t n, source.read_at(done, buffer.data(), buffer.size()));
    // Cut shorter since it was checked.
    if (n == 0) return AppError(audio::kSourceChanged);
    ORVALE_TRY(write_all(buffer.data(), n));
    done += n;
  }
  return ok();
}

}  // namespace orvale_app_lib::download
