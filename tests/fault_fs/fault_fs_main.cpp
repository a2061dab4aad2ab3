// A FUSE file system that shows a backing folder as it is, readable and
// writable, except for the calls a table names, which answer an error as a
// failing, full or pulled drive does, or lie about what they did.
//
// usage: fault_fs <backing folder> <mount point> <ready fd> <table> [--unknown-types]
// The table file starts with "gen <n>" and holds one line per fault,
// "<kind> <errno> <times> <after> <path pattern below the top>" (the first
// <after> matching calls are served as they are), and is read again at
// every call, so a test can change the faults between two steps; a new
// generation starts every fault's count again. Once mounted the program
// writes one byte to <ready fd> and serves until unmounted.
#define FUSE_USE_VERSION 31
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <fuse.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace {

enum class At {
  open,  // a folder's opening
  list,  // a folder's listing: one entry, then the error
  look_up,
  create,
  create_lie,  // made, then the error answered
  open_file,
  read,
  write,
  short_write,  // half the bytes written and answered
  lost_write,   // every byte answered, none written
  truncate,
  fsync,
  flush,
  rename,
  rename_lie,  // renamed, then the error answered
  unlink,
  mkdir,
  rmdir,
  statfs,
  detach,     // the drive is lazily unmounted before the call is served
  hang_open,  // opening the file answers nothing while the table names it
  hang_read,  // reading the file answers nothing while the table names it
};

struct Config {
  std::string backing;
  std::string mount_point;
  std::string table;
  bool unknown_types = false;
};

Config config;

std::optional<At> at_of(const std::string& kind) {
  static const std::map<std::string, At> kinds{{"open", At::open},
                                               {"list", At::list},
                                               {"look_up", At::look_up},
                                               {"create", At::create},
                                               {"create_lie", At::create_lie},
                                               {"open_file", At::open_file},
                                               {"read", At::read},
                                               {"write", At::write},
                                               {"short_write", At::short_write},
                                               {"lost_write", At::lost_write},
                                               {"truncate", At::truncate},
                                               {"fsync", At::fsync},
                                               {"flush", At::flush},
                                               {"rename", At::rename},
                                               {"rename_lie", At::rename_lie},
                                               {"unlink", At::unlink},
                                               {"mkdir", At::mkdir},
                                               {"rmdir", At::rmdir},
                                               {"statfs", At::statfs},
                                               {"detach", At::detach},
                                               {"hang_open", At::hang_open},
                                               {"hang_read", At::hang_read}};
  const auto found = kinds.find(kind);
  if (found == kinds.end()) return std::nullopt;
  return found->second;
}

// How often each line of the table's current generation has answered.
std::string generation;
std::map<std::string, int> answered;
bool detached = false;

void detach_once() {
  if (detached) return;
  detached = true;
  ::umount2(config.mount_point.c_str(), MNT_DETACH);
}

// The error the table gives the path (as FUSE names it, "/Music/House") at
// that step, counted as answered unless only looked at; 0 for none. A detach
// line unmounts the drive at the first call on its path, whatever the step.
int fault_at(At at, const char* path, bool count = true) {
  if (!path) return 0;
  std::ifstream table(config.table);
  std::string word, gen;
  if (!(table >> word >> gen) || word != "gen") return 0;
  if (gen != generation) {
    generation = gen;
    answered.clear();
  }
  std::string kind, pattern, line;
  int err = 0, times = 0, after = 0;
  while (table >> kind >> err >> times >> after && std::getline(table >> std::ws, pattern)) {
    const auto kind_at = at_of(kind);
    if (!kind_at || (*kind_at != at && *kind_at != At::detach)) continue;
    const std::string full = "/" + pattern;
    if (::fnmatch(full.c_str(), path, 0) != 0) continue;
    line = kind + " " + std::to_string(err) + " " + pattern;
    int& seen = answered[line];
    if (times > 0 && seen >= after + times) continue;
    if (seen < after) {
      if (count) ++seen;
      continue;
    }
    if (count || *kind_at == At::detach) ++seen;
    if (*kind_at == At::detach) {
      detach_once();
      continue;
    }
    // The kinds that lie take no error, yet must answer as found.
    return err != 0 ? err : EIO;
  }
  return 0;
}

// The drive serves one call at a time, so while a file hangs it answers
// nothing else either, as a share whose server went away.
void hang_while_named(At at, const char* path) {
  while (fault_at(at, path, false) != 0) ::usleep(10000);
}

std::string backing_path(const char* path) { return config.backing + path; }

// What a file handle holds: the backing descriptor and the path it was
// opened by, since FUSE names no path for a file once removed.
struct Handle {
  int fd = -1;
  std::string path;
};

Handle& handle_of(const fuse_file_info* fi) { return *reinterpret_cast<Handle*>(fi->fh); }
int fd_of(const fuse_file_info* fi) { return handle_of(fi).fd; }
const char* path_of(const char* path, const fuse_file_info* fi) {
  return fi && fi->fh ? handle_of(fi).path.c_str() : path;
}

void keep_handle(fuse_file_info* fi, int fd, const char* path) {
  fi->fh = reinterpret_cast<uint64_t>(new Handle{fd, path});
}

int do_getattr(const char* path, struct stat* st, fuse_file_info* fi) {
  if (int err = fault_at(At::look_up, path_of(path, fi))) return -err;
  if (fi && fi->fh) return ::fstat(fd_of(fi), st) == 0 ? 0 : -errno;
  if (!path) return -ESTALE;
  return ::lstat(backing_path(path).c_str(), st) == 0 ? 0 : -errno;
}

int do_readlink(const char* path, char* buf, size_t size) {
  const ssize_t n = ::readlink(backing_path(path).c_str(), buf, size - 1);
  if (n < 0) return -errno;
  buf[n] = '\0';
  return 0;
}

int do_opendir(const char* path, fuse_file_info* fi) {
  if (int err = fault_at(At::open, path)) return -err;
  DIR* dir = ::opendir(backing_path(path).c_str());
  if (!dir) return -errno;
  ::closedir(dir);
  keep_handle(fi, -1, path);
  return 0;
}

int do_releasedir(const char*, fuse_file_info* fi) {
  delete &handle_of(fi);
  return 0;
}

// Entries carry offsets, so the kernel asks again after the first: a folder
// whose listing fails gives that one entry, then the error.
int do_readdir(const char*, void* buf, fuse_fill_dir_t fill, off_t offset, fuse_file_info* fi,
               fuse_readdir_flags) {
  const char* path = handle_of(fi).path.c_str();
  // The first call only looks whether the listing is to be cut; the next one answers the error.
  const int err = fault_at(At::list, path, offset > 0);
  if (err && offset > 0) return -err;
  const bool cut = err != 0;
  DIR* dir = ::opendir(backing_path(path).c_str());
  if (!dir) return -errno;
  off_t index = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (++index <= offset) continue;
    struct stat st {};
    st.st_ino = entry->d_ino;
    st.st_mode = config.unknown_types ? 0 : static_cast<mode_t>(DTTOIF(entry->d_type));
    if (fill(buf, entry->d_name, &st, index, static_cast<fuse_fill_dir_flags>(0)) != 0) break;
    if (cut && std::string_view(entry->d_name) != "." && std::string_view(entry->d_name) != "..")
      break;
  }
  ::closedir(dir);
  return 0;
}

int do_open(const char* path, fuse_file_info* fi) {
  if (int err = fault_at(At::open_file, path)) return -err;
  hang_while_named(At::hang_open, path);
  const int fd = ::open(backing_path(path).c_str(), fi->flags & ~O_NOFOLLOW);
  if (fd < 0) return -errno;
  keep_handle(fi, fd, path);
  return 0;
}

int do_create(const char* path, mode_t mode, fuse_file_info* fi) {
  if (int err = fault_at(At::create, path)) return -err;
  const int lie = fault_at(At::create_lie, path);
  const int fd = ::open(backing_path(path).c_str(), fi->flags | O_CREAT, mode);
  if (fd < 0) return -errno;
  if (lie) {
    ::close(fd);
    return -lie;
  }
  keep_handle(fi, fd, path);
  return 0;
}

int do_read(const char*, char* buf, size_t size, off_t offset, fuse_file_info* fi) {
  const char* path = handle_of(fi).path.c_str();
  if (int err = fault_at(At::read, path)) return -err;
  hang_while_named(At::hang_read, path);
  const ssize_t n = ::pread(fd_of(fi), buf, size, offset);
  return n < 0 ? -errno : static_cast<int>(n);
}

int do_write(const char*, const char* buf, size_t size, off_t offset, fuse_file_info* fi) {
  const char* path = handle_of(fi).path.c_str();
  if (int err = fault_at(At::write, path)) return -err;
  if (fault_at(At::lost_write, path)) return static_cast<int>(size);
  if (size > 1 && fault_at(At::short_write, path)) size /= 2;
  const ssize_t n = ::pwrite(fd_of(fi), buf, size, offset);
  return n < 0 ? -errno : static_cast<int>(n);
}

int do_truncate(const char* path, off_t size, fuse_file_info* fi) {
  if (int err = fault_at(At::truncate, path_of(path, fi))) return -err;
  const int done =
      fi && fi->fh ? ::ftruncate(fd_of(fi), size) : ::truncate(backing_path(path).c_str(), size);
  return done == 0 ? 0 : -errno;
}

int do_fsync(const char* path, int datasync, fuse_file_info* fi) {
  if (int err = fault_at(At::fsync, path_of(path, fi))) return -err;
  const int done = datasync ? ::fdatasync(fd_of(fi)) : ::fsync(fd_of(fi));
  return done == 0 ? 0 : -errno;
}

int do_fsyncdir(const char* path, int, fuse_file_info* fi) {
  if (int err = fault_at(At::fsync, path_of(path, fi))) return -err;
  return 0;
}

int do_flush(const char* path, fuse_file_info* fi) {
  return -fault_at(At::flush, path_of(path, fi));
}

int do_release(const char*, fuse_file_info* fi) {
  ::close(fd_of(fi));
  delete &handle_of(fi);
  return 0;
}

int do_rename(const char* from, const char* to, unsigned int flags) {
  if (int err = fault_at(At::rename, from)) return -err;
  const int lie = fault_at(At::rename_lie, from);
  const long done = ::syscall(SYS_renameat2, AT_FDCWD, backing_path(from).c_str(), AT_FDCWD,
                              backing_path(to).c_str(), flags);
  if (done != 0) return -errno;
  return -lie;
}

int do_unlink(const char* path) {
  if (int err = fault_at(At::unlink, path)) return -err;
  return ::unlink(backing_path(path).c_str()) == 0 ? 0 : -errno;
}

int do_mkdir(const char* path, mode_t mode) {
  if (int err = fault_at(At::mkdir, path)) return -err;
  return ::mkdir(backing_path(path).c_str(), mode) == 0 ? 0 : -errno;
}

int do_rmdir(const char* path) {
  if (int err = fault_at(At::rmdir, path)) return -err;
  return ::rmdir(backing_path(path).c_str()) == 0 ? 0 : -errno;
}

int do_symlink(const char* target, const char* path) {
  return ::symlink(target, backing_path(path).c_str()) == 0 ? 0 : -errno;
}

int do_link(const char* from, const char* to) {
  return ::link(backing_path(from).c_str(), backing_path(to).c_str()) == 0 ? 0 : -errno;
}

int do_chmod(const char* path, mode_t mode, fuse_file_info* fi) {
  const int done =
      fi && fi->fh ? ::fchmod(fd_of(fi), mode) : ::chmod(backing_path(path).c_str(), mode);
  return done == 0 ? 0 : -errno;
}

int do_chown(const char* path, uid_t uid, gid_t gid, fuse_file_info* fi) {
  const int done =
      fi && fi->fh ? ::fchown(fd_of(fi), uid, gid) : ::lchown(backing_path(path).c_str(), uid, gid);
  return done == 0 ? 0 : -errno;
}

int do_utimens(const char* path, const timespec tv[2], fuse_file_info* fi) {
  const int done = fi && fi->fh
                       ? ::futimens(fd_of(fi), tv)
                       : ::utimensat(AT_FDCWD, backing_path(path).c_str(), tv, AT_SYMLINK_NOFOLLOW);
  return done == 0 ? 0 : -errno;
}

int do_statfs(const char* path, struct statvfs* st) {
  if (int err = fault_at(At::statfs, path)) return -err;
  return ::statvfs(config.backing.c_str(), st) == 0 ? 0 : -errno;
}

void* do_init(fuse_conn_info*, fuse_config* cfg) {
  cfg->use_ino = 1;
  // Every look-up and listing reaches the table; nothing is answered from the kernel's cache.
  cfg->entry_timeout = 0;
  cfg->attr_timeout = 0;
  cfg->negative_timeout = 0;
  // A file removed while open goes at once, as on a real drive, not to a hidden name.
  cfg->hard_remove = 1;
  cfg->nullpath_ok = 1;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s <backing> <mount point> <ready fd> <table>\n", argv[0]);
    return 2;
  }
  config.backing = argv[1];
  config.mount_point = argv[2];
  const int ready_fd = std::atoi(argv[3]);
  config.table = argv[4];
  config.unknown_types = argc > 5 && std::string(argv[5]) == "--unknown-types";

  fuse_operations ops{};
  ops.getattr = do_getattr;
  ops.readlink = do_readlink;
  ops.opendir = do_opendir;
  ops.readdir = do_readdir;
  ops.releasedir = do_releasedir;
  ops.open = do_open;
  ops.create = do_create;
  ops.read = do_read;
  ops.write = do_write;
  ops.truncate = do_truncate;
  ops.fsync = do_fsync;
  ops.fsyncdir = do_fsyncdir;
  ops.flush = do_flush;
  ops.release = do_release;
  ops.rename = do_rename;
  ops.unlink = do_unlink;
  ops.mkdir = do_mkdir;
  ops.rmdir = do_rmdir;
  ops.symlink = do_symlink;
  ops.link = do_link;
  ops.chmod = do_chmod;
  ops.chown = do_chown;
  ops.utimens = do_utimens;
  ops.statfs = do_statfs;
  ops.init = do_init;

  char name[] = "fault_fs";
  char* fuse_argv[] = {name, nullptr};
  fuse_args args = FUSE_ARGS_INIT(1, fuse_argv);
  fuse* session = fuse_new(&args, &ops, sizeof ops, nullptr);
  if (!session) return 1;
  if (fuse_mount(session, argv[2]) != 0) {
    fuse_destroy(session);
    return 1;
  }
  const char byte = 1;
  if (::write(ready_fd, &byte, 1) != 1) return 1;
  ::close(ready_fd);
  const int served = fuse_loop(session);
  fuse_unmount(session);
  fuse_destroy(session);
  return served == 0 ? 0 : 1;
}
