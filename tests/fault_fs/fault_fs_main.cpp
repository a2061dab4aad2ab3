// A read-only FUSE file system that shows a backing folder as it is, except
// for the folders a table names, which answer an error as a failing or pulled
// drive does: when opened, part-way through their listing, or when looked up.
//
// usage: fault_fs <backing folder> <mount point> <ready fd> <table> [--unknown-types]
// The table file holds one line per fault, "open|list|look_up|hang_open|hang_read
// <errno> <path below the top>" (a hanging file's errno is unused), and is read again at every
// call, so a test can make a folder fail between two steps. Once mounted the program writes one
// byte to <ready fd> and serves until unmounted.
#define FUSE_USE_VERSION 31
#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace {

enum class At { open, list, look_up, hang_open, hang_read };

struct Config {
  std::string backing;
  std::string table;
  bool unknown_types = false;
};

Config config;

std::optional<At> at_of(const std::string& kind) {
  if (kind == "open") return At::open;
  if (kind == "list") return At::list;
  if (kind == "look_up") return At::look_up;
  if (kind == "hang_open") return At::hang_open;
  if (kind == "hang_read") return At::hang_read;
  return std::nullopt;
}

// A file the table names at `at` answers nothing for as long as it does; the
// drive serves one call at a time, so meanwhile it answers nothing else either.
void hang_while_named(At at, const char* path);

// The error the table gives the path (as FUSE names it, "/Music/House") at that step; 0 for none.
int fault_at(At at, const char* path) {
  std::ifstream table(config.table);
  std::string kind, folder;
  int err = 0;
  while (table >> kind >> err && std::getline(table >> std::ws, folder)) {
    if (at_of(kind) == at && "/" + folder == path) return err;
  }
  return 0;
}

std::string backing_path(const char* path) { return config.backing + path; }

bool named_at(At at, const char* path) {
  std::ifstream table(config.table);
  std::string kind, folder;
  int err = 0;
  while (table >> kind >> err && std::getline(table >> std::ws, folder)) {
    if (at_of(kind) == at && "/" + folder == path) return true;
  }
  return false;
}

void hang_while_named(At at, const char* path) {
  while (named_at(at, path)) ::usleep(10000);
}

int do_getattr(const char* path, struct stat* st, fuse_file_info*) {
  if (int err = fault_at(At::look_up, path)) return -err;
  return ::lstat(backing_path(path).c_str(), st) == 0 ? 0 : -errno;
}

int do_readlink(const char* path, char* buf, size_t size) {
  const ssize_t n = ::readlink(backing_path(path).c_str(), buf, size - 1);
  if (n < 0) return -errno;
  buf[n] = '\0';
  return 0;
}

int do_opendir(const char* path, fuse_file_info*) {
  if (int err = fault_at(At::open, path)) return -err;
  DIR* dir = ::opendir(backing_path(path).c_str());
  if (!dir) return -errno;
  ::closedir(dir);
  return 0;
}

// Entries carry offsets, so the kernel asks again after the first: a folder
// whose listing fails gives that one entry, then the error.
int do_readdir(const char* path, void* buf, fuse_fill_dir_t fill, off_t offset, fuse_file_info*,
               fuse_readdir_flags) {
  const int err = fault_at(At::list, path);
  if (err && offset > 0) return -err;
  DIR* dir = ::opendir(backing_path(path).c_str());
  if (!dir) return -errno;
  off_t index = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (++index <= offset) continue;
    struct stat st {};
    st.st_ino = entry->d_ino;
    st.st_mode = config.unknown_types ? 0 : static_cast<mode_t>(DTTOIF(entry->d_type));
    if (fill(buf, entry->d_name, &st, index, static_cast<fuse_fill_dir_flags>(0)) != 0) break;
    if (err && std::string_view(entry->d_name) != "." && std::string_view(entry->d_name) != "..")
      break;
  }
  ::closedir(dir);
  return 0;
}

int do_open(const char* path, fuse_file_info* fi) {
  if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
  hang_while_named(At::hang_open, path);
  const int fd = ::open(backing_path(path).c_str(), O_RDONLY);
  if (fd < 0) return -errno;
  fi->fh = static_cast<uint64_t>(fd);
  return 0;
}

int do_read(const char* path, char* buf, size_t size, off_t offset, fuse_file_info* fi) {
  hang_while_named(At::hang_read, path);
  const ssize_t n = ::pread(static_cast<int>(fi->fh), buf, size, offset);
  return n < 0 ? -errno : static_cast<int>(n);
}

int do_release(const char*, fuse_file_info* fi) {
  ::close(static_cast<int>(fi->fh));
  return 0;
}

void* do_init(fuse_conn_info*, fuse_config* cfg) {
  cfg->use_ino = 1;
  // Every look-up and listing reaches the table; nothing is answered from the kernel's cache.
  cfg->entry_timeout = 0;
  cfg->attr_timeout = 0;
  cfg->negative_timeout = 0;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s <backing> <mount point> <ready fd> <table>\n", argv[0]);
    return 2;
  }
  config.backing = argv[1];
  const int ready_fd = std::atoi(argv[3]);
  config.table = argv[4];
  config.unknown_types = argc > 5 && std::string(argv[5]) == "--unknown-types";

  fuse_operations ops{};
  ops.getattr = do_getattr;
  ops.readlink = do_readlink;
  ops.opendir = do_opendir;
  ops.readdir = do_readdir;
  ops.open = do_open;
  ops.read = do_read;
  ops.release = do_release;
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
