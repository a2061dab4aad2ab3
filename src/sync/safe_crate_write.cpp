#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "fs/drive_flush.h"
#include "fs/file_io.h"
#include "fs/look_up.h"
#include "fs/refused_name.h"
#include "fs/temporary_file.h"
#include "serato/crate_reader.h"
#include "serato/crate_writer.h"
#include "sync/engine.h"
#include "text/utf8_lossy.h"

namespace orvale_app_lib::sync::engine {

namespace {

using serato::crate_file::SeratoCrate;

// Met on a crate's own create or rename, these are the name's fault only when
// the folder takes a file of a plain name.
using fs::may_refuse_name;

struct Temporary {
  std::filesystem::path name;
  fs::UniqueFd fd;
};

// The temporary file beside the target. Its name carries the target's, so a
// drive that refuses that gets a plain one instead; a drive that refuses the
// plain one too refuses every file in the folder, which stops the run.
Result<Temporary> create_temporary(const fs::OpenFolder& folder, const std::string& name) {
  constexpr int kFlags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
  Temporary temporary{fs::temporary_beside(name), {}};
  temporary.fd = fs::UniqueFd(::openat(folder.fd(), temporary.name.c_str(), kFlags, 0666));
  if (temporary.fd.get() >= 0) return temporary;
  if (!may_refuse_name(errno)) return AppError::from_errno(errno);
  // A driver may make the file before it refuses it: nothing of it stays.
  (void)folder.remove(temporary.name);
  temporary.name = fs::short_temporary_beside(name);
  temporary.fd = fs::UniqueFd(::openat(folder.fd(), temporary.name.c_str(), kFlags, 0666));
  if (temporary.fd.get() < 0) return AppError::from_errno(errno);
  return temporary;
}

bool reads_back(const fs::OpenFolder& folder, const std::filesystem::path& written,
                const std::vector<std::string>& tracks) {
  fs::UniqueFd fd(::openat(folder.fd(), written.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return false;
  serato::io::CrateReader reader(std::move(fd));
  auto crate = SeratoCrate::read_from(reader);
  return crate && crate->tracks == tracks;
}

}  // namespace

Result<CrateWrite> write_crate_in(const fs::OpenFolder& folder, const std::string& name,
                                  const std::vector<std::string>& tracks) {
  SeratoCrate crate;
  crate.tracks = tracks;
  const std::filesystem::path target = folder.path() / name;

  ORVALE_ASSIGN(Temporary temporary, create_temporary(folder, name));
  serato::io::CrateWriter writer(std::move(temporary.fd));
  ORVALE_TRY(crate.write_to(writer));
  if (!reads_back(folder, temporary.name, tracks)) {
    (void)folder.remove(temporary.name);
    return AppError("Validation failed writing '" + text::utf8_lossy(target.native()) +
                    "': generated file did not read back correctly");
  }
  if (::renameat(folder.fd(), temporary.name.c_str(), folder.fd(), name.c_str()) != 0) {
    const int error = errno;
    // The folder took the temporary file: what it will not take is this name,
    // unless the temporary file itself is gone.
    if (!may_refuse_name(error)) return AppError::from_errno(error);
    if (error == ENOENT) {
      const fs::LookUp left = fs::look_up_at(folder.fd(), temporary.name, fs::Links::keep);
      // Whether the temporary file is gone cannot be told: that is the error.
      if (left.failed()) return left.cause();
      if (left.absent()) return AppError::from_errno(error);
    }
    (void)folder.remove(temporary.name);
    return CrateWrite{error};
  }
  ORVALE_TRY(fs::written(target));
  return CrateWrite{};
}

Result<void> write_crate_safely(const std::filesystem::path& target,
                                const std::vector<std::string>& tracks) {
  if (target.empty() || target.relative_path().empty())
    return AppError("Crate path has no parent directory");
  std::filesystem::path parent = target.parent_path();
  if (parent.empty()) parent = ".";
  ORVALE_TRY(fs::create_dir_all(parent));
  ORVALE_ASSIGN(const fs::OpenFolder folder, fs::OpenFolder::open(parent));
  ORVALE_ASSIGN(const CrateWrite written,
                write_crate_in(folder, target.filename().native(), tracks));
  if (written.refused_name != 0) return AppError::from_errno(written.refused_name);
  return {};
}

}  // namespace orvale_app_lib::sync::engine
