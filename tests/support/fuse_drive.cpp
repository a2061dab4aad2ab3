/*
 * Makes small file-system images, mounts them through FUSE programs for tests, and unmounts them
 * when they go. The process first enters a private mount namespace during static initialization,
 * and the outcome is kept in `namespace_failure`, which every availability check returns first.
 * `FuseDrive::unavailable` then checks the device nodes and programs that `tools_of` lists for a
 * format. The constructor sizes an empty image inside its `TempDir`, formats it, mounts it through
 * `run`, and confirms the mount with `is_mount_point` before it sets `mounted_`. Tool output
 * collects in one log file, which `fail` appends to the thrown message.
 */
#include "support/fuse_drive.h"

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

// `environ` goes to every spawned tool, so children inherit this process's environment, including
// the PATH that `find_program` searched.
extern char** environ;

namespace orvale_test {

namespace {

namespace fs = std::filesystem;

// Entered while the process still has a single thread: a process with more
// cannot leave the mount namespace it shares.
std::optional<std::string> enter_private_mount_namespace() {
  // Checked before unshare so that a run without root gets a readable reason and not an errno
  // text.
  if (::geteuid() != 0) return "mounting a drive image needs root";
  if (::unshare(CLONE_NEWNS) != 0)
    return std::string("no private mount namespace: ") + std::strerror(errno);
  // Marks every existing mount as private, recursively, so mounts made afterwards do not propagate
  // back into the parent namespace.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("cannot make the mounts private: ") + std::strerror(errno);
  return std::nullopt;
}

// A namespace-scope const initialized by a call, so the unshare runs during static initialization,
// before main, while the process still has one thread; the result stays fixed for the life of the
// process.
const std::optional<std::string> namespace_failure = enter_private_mount_namespace();

// What one format needs: the programs that must be found on the search path, the device nodes that
// must be readable and writable, the package names shown in the skip reason, and a default image
// size.
struct Tools {
  std::vector<std::string> needed;  // programs, in the order they run
  std::vector<std::string> devices;
  std::string package;
  // Default image size in bytes, used when the constructor is given 0.
  std::size_t image_bytes;
};

// Only a value outside the enum reaches the final return, which gives empty lists and size 0, so
// `unavailable` then checks nothing.
Tools tools_of(DriveFormat format) {
  switch (format) {
    case DriveFormat::exfat:
      // exfat-fuse run by root asks FUSE for a block device: the image goes on a loop device.
      return {{"mkfs.exfat", "losetup", "mount.exfat-fuse"},
              {"/dev/fuse", "/dev/loop-control"},
              "exfat-fuse, exfatprogs",
              8u << 20};
    // The FAT32 default is 34 MiB, against 8 MiB for the other formats, to leave room for that
    // minimum cluster count.
    case DriveFormat::fat32:
      // FAT32 needs at least 65525 clusters.
      return {{"mkfs.fat", "fusefat"}, {"/dev/fuse"}, "fusefat, dosfstools", 34u << 20};
    case DriveFormat::ntfs:
      return {{"mkntfs", "ntfs-3g"}, {"/dev/fuse"}, "ntfs-3g", 8u << 20};
  }
  return {};
}

// PATH is searched first, then a fixed list of sbin and bin folders appended after it, so root
// tools are found even when PATH lacks them. Empty segments are skipped. For "a::b", the segments
// read are "a", then "" (skipped), then "b", and the loop ends when start reaches 5.
std::optional<fs::path> find_program(const std::string& name) {
  std::string search = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";
  if (const char* path = std::getenv("PATH")) search = std::string(path) + ":" + search;
  std::size_t start = 0;
  // `<=` lets the last segment be read: without a following ':', find gives npos, min clamps end
  // to size, and start becomes size + 1, which ends the loop.
  while (start <= search.size()) {
    const std::size_t end = std::min(search.find(':', start), search.size());
    const fs::path candidate = fs::path(search.substr(start, end - start)) / name;
    if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

// Runs the program to its end with its output appended to `log`; answers its exit status.
int run(const std::vector<std::string>& argv, const fs::path& log) {
  // 127 is the shell's status for a command not found; it is also returned when spawning or
  // waiting fails, so callers see every one of these as a nonzero failure.
  const auto program = find_program(argv.front());
  if (!program) return 127;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input is /dev/null, so a tool that prompts gets end of file instead of blocking.
  // Standard output is appended to `log`, which is created with mode 0644 when missing, and
  // standard error is duplicated onto it, so both streams land in one file in the order they were
  // written.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> args;
  // posix_spawn wants non-const pointers; the strings belong to `argv`, which outlives the spawn.
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned =
      ::posix_spawn(&pid, program->c_str(), &actions, nullptr, args.data(), environ);
  // The file actions are needed only while the process is spawned, so they are destroyed whether
  // or not the spawn succeeded.
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return 127;
  int status = 0;
  // Retrying on EINTR keeps a signal that arrives during the wait from making a finished child
  // look failed.
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return 127;
  // A child ended by a signal answers 128, which callers treat like any other nonzero status.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// A path counts as a mount point when its device differs from that of its parent folder; if stat
// fails on either one, the answer is false.
bool is_mount_point(const fs::path& path) {
  struct stat here, parent;
  return ::stat(path.c_str(), &here) == 0 && ::stat(path.parent_path().c_str(), &parent) == 0 &&
         here.st_dev != parent.st_dev;
}

// The log's text follows the message on new lines, so a failing test shows what the tools printed.
[[noreturn]] void fail(const std::string& what, const fs::path& log) {
  throw std::runtime_error(what + ":\n" + read_text(log));
}

}  // namespace

std::optional<std::string> private_mounts_unavailable() { return namespace_failure; }

const std::vector<DriveFormat>& drive_formats() {
  static const std::vector<DriveFormat> all{DriveFormat::exfat, DriveFormat::fat32,
                                            DriveFormat::ntfs};
  return all;
}

std::string drive_format_name(DriveFormat format) {
  switch (format) {
    case DriveFormat::exfat:
      return "exFAT";
    case DriveFormat::fat32:
      return "FAT32";
    case DriveFormat::ntfs:
      return "NTFS";
  }
  return "?";
}

// Checks run in order: the namespace, then each device node for read and write access, then each
// program. The first failure found is the reason returned.
std::optional<std::string> FuseDrive::unavailable(DriveFormat format) {
  if (namespace_failure) return namespace_failure;
  const Tools tools = tools_of(format);
  for (const auto& device : tools.devices)
    if (::access(device.c_str(), R_OK | W_OK) != 0) return device + " is missing";
  for (const auto& program : tools.needed)
    if (!find_program(program))
      return program + " is not installed (Debian packages: " + tools.package + ")";
  return std::nullopt;
}

// `dir_` is declared before `image_` and `mount_point_`, so it is constructed first and both
// initializers can use its path.
FuseDrive::FuseDrive(DriveFormat format, const std::string& options, std::size_t image_bytes)
    : image_(dir_ / "drive.img"), mount_point_(dir_ / "drive") {
  // A throw anywhere in the constructor leaves `mounted_` false, so the destructor does not
  // unmount, while the members, `dir_` among them, are still destroyed.
  if (auto why = unavailable(format)) throw std::runtime_error(*why);
  const Tools tools = tools_of(format);
  const fs::path log = dir_ / "tools.log";
  fs::create_directory(mount_point_);
  // The comma expression first writes an empty image file, because resize_file needs an existing
  // file, and then extends it with zero bytes to the requested size or to the format's default.
  fs::resize_file((write_text(image_, ""), image_),
                  image_bytes != 0 ? image_bytes : tools.image_bytes);
  const std::string image = image_.string(), at = mount_point_.string();
  switch (format) {
    case DriveFormat::exfat: {
      if (run({"mkfs.exfat", "-L", "DJDRIVE", image}, log) != 0) fail("mkfs.exfat failed", log);
      const fs::path device_file = dir_ / "loop";
      // losetup's output goes to a file of its own rather than the shared log, so the device path
      // that --show prints can be read back alone.
      if (run({"losetup", "--find", "--show", image}, device_file) != 0)
        fail("losetup failed", device_file);
      // Trailing line feeds and spaces are stripped, so "/dev/loop3\n" becomes "/dev/loop3".
      std::string device = read_text(device_file);
      while (!device.empty() && (device.back() == '\n' || device.back() == ' ')) device.pop_back();
      std::vector<std::string> mount{"mount.exfat-fuse", device, at};
      if (!options.empty()) mount.insert(mount.end(), {"-o", options});
      // The exit status is kept before the detach, so the loop device is released whether or not
      // the mount worked, and only then is a failure thrown. The detach's own status is ignored.
      const int mounted = run(mount, log);
      // Detached while the mount holds it, the loop device goes away with the mount.
      run({"losetup", "--detach", device}, log);
      if (mounted != 0) fail("mount.exfat-fuse failed", log);
      break;
    }
    case DriveFormat::fat32:
      if (run({"mkfs.fat", "-F", "32", "-n", "DJDRIVE", image}, log) != 0)
        fail("mkfs.fat failed", log);
      // "rw+" is always passed, and any options follow after a comma: options "uid=0" give
      // "rw+,uid=0".
      if (run({"fusefat", "-o", options.empty() ? "rw+" : "rw+," + options, image, at}, log) != 0)
        fail("fusefat failed", log);
      break;
    case DriveFormat::ntfs:
      if (run({"mkntfs", "--quiet", "--fast", "--force", "-L", "DJDRIVE", image}, log) != 0)
        fail("mkntfs failed", log);
      if (run(options.empty() ? std::vector<std::string>{"ntfs-3g", image, at}
                              : std::vector<std::string>{"ntfs-3g", "-o", options, image, at},
              log) != 0)
        fail("ntfs-3g failed", log);
      break;
  }
  // The mount itself is checked, not only the tools' exit statuses. Only after this check does
  // `mounted_` become true, which is what makes the destructor unmount.
  if (!is_mount_point(mount_point_)) fail("the drive did not appear at " + at, log);
  mounted_ = true;
}

void FuseDrive::unmount_lazily() {
  // MNT_DETACH removes the mount from its mount point at once, even while files on it are open.
  if (::umount2(mount_point_.c_str(), MNT_DETACH) != 0)
    throw std::runtime_error("cannot unmount " + mount_point_.string() + ": " +
                             std::strerror(errno));
  mounted_ = false;
}

// A plain unmount is tried first. When it fails, for example because a file is still open, the
// mount is detached lazily instead. Errors of that second call are ignored, so the destructor
// never throws.
FuseDrive::~FuseDrive() {
  if (!mounted_) return;
  // A file left open by a failed test must not keep the image mounted.
  if (::umount2(mount_point_.c_str(), 0) != 0) ::umount2(mount_point_.c_str(), MNT_DETACH);
}

}  // namespace orvale_test
