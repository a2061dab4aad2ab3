/*
 * Sorts errno values into sure and possible refusals of a name, and probes a folder with a plain
 * temporary name to tell the two apart.
 */
#include "fs/refused_name.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "fs/open_folder.h"
#include "fs/temporary_file.h"

namespace orvale_app_lib::fs {

bool refuses_name(int error) { return error == EINVAL || error == EILSEQ || error == ENAMETOOLONG; }

bool may_refuse_name(int error) {
  return refuses_name(error) || error == EPERM || error == EACCES || error == ENOENT;
}

bool takes_plain_name(const OpenFolder& folder) {
  // A name of this program's temporary files, which its sweeps know.
  const std::string plain = short_temporary_beside("probe").native();
  // O_EXCL never opens an existing file; any failure answers false.
  const int fd =
      ::openat(folder.fd(), plain.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  ::close(fd);
  ::unlinkat(folder.fd(), plain.c_str(), 0);
  return true;
}

}  // namespace orvale_app_lib::fs
