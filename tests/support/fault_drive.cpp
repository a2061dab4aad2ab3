/*
 * Runs a FUSE helper program that serves the backing folder at the mount point and reads the fault
 * table file on every call. The constructor spawns the helper with fd 3 wired to a pipe and blocks
 * until the helper writes one byte to say it is mounted. fail replaces the table in one step, and
 * pull or the destructor kill the helper and wait for it.
 */
#include "support/fault_drive.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "support/fuse_drive.h"

extern char** environ;

namespace orvale_test {

namespace {

// Gives the word each kind is written as in the table. The empty string is only reached by a value
// outside the enum.
const char* kind_of(FaultDrive::At at) {
  using At = FaultDrive::At;
  switch (at) {
    case At::open:
      return "open";
    case At::list:
      return "list";
    case At::look_up:
      return "look_up";
    case At::create:
      return "create";
    case At::create_lie:
      return "create_lie";
    case At::open_file:
      return "open_file";
    case At::read:
      return "read";
    case At::write:
      return "write";
    case At::short_write:
      return "short_write";
    case At::lost_write:
      return "lost_write";
    case At::truncate:
      return "truncate";
    case At::fsync:
      return "fsync";
    case At::flush:
      return "flush";
    case At::rename:
      return "rename";
    case At::rename_lie:
      return "rename_lie";
    case At::unlink:
      return "unlink";
    case At::mkdir:
      return "mkdir";
    case At::rmdir:
      return "rmdir";
    case At::statfs:
      return "statfs";
    case At::detach:
      return "detach";
    case At::hang_open:
      return "hang_open";
    case At::hang_read:
      return "hang_read";
  }
  return "";
}

// One table line: kind, err, times, after, path. For example, {At::rmdir, "Music", 13, 1} gives
// "rmdir 13 1 0 Music".
std::string table_line(const FaultDrive::Fault& fault) {
  return std::string(kind_of(fault.at)) + " " + std::to_string(fault.err) + " " +
         std::to_string(fault.times) + " " + std::to_string(fault.after) + " " + fault.path + "\n";
}

// Waits after the kill, retrying when interrupted by a signal, so the child is reaped rather than
// left as a zombie.
void end(pid_t pid) {
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

// Both the private mount namespace and read-write access to /dev/fuse are needed.
std::optional<std::string> FaultDrive::unavailable() {
  if (auto why = private_mounts_unavailable()) return why;
  if (::access("/dev/fuse", R_OK | W_OK) != 0) return "/dev/fuse is missing";
  return std::nullopt;
}

FaultDrive::FaultDrive(bool unknown_types)
    : backing_(dir_ / "backing"), mount_point_(dir_ / "drive"), table_(dir_ / "faults") {
  if (auto why = unavailable()) throw std::runtime_error(*why);
  std::filesystem::create_directory(backing_);
  std::filesystem::create_directory(mount_point_);
  // Starts the table at generation 0 with no faults, so the drive serves every call until fail is
  // called.
  write_text(table_, "gen 0\n");
  const std::filesystem::path log = dir_ / "fault_fs.log";

  // "3" is the descriptor on which the helper finds the ready pipe, matching the dup2 below.
  std::vector<std::string> argv{ORVALE_FAULT_FS, backing_.string(), mount_point_.string(), "3",
                                table_.string()};
  if (unknown_types) argv.push_back("--unknown-types");
  std::vector<char*> args;
  for (auto& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);

  int ready[2];
  // O_CLOEXEC keeps both pipe ends out of the child. dup2 onto fd 3 gives the child a copy that
  // survives exec.
  if (::pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's stdin is /dev/null. Its stdout and stderr both append to the log, which is quoted
  // if mounting fails.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
  const int spawned = ::posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ready[1]);
  if (spawned != 0) {
    ::close(ready[0]);
    pid_ = -1;
    throw std::runtime_error(std::string("cannot start ") + ORVALE_FAULT_FS);
  }
  // The program answers once mounted, or ends without a word when it cannot mount.
  char byte = 0;
  ssize_t n;
  while ((n = ::read(ready[0], &byte, 1)) < 0 && errno == EINTR) {
  }
  ::close(ready[0]);
  // End of file or a read error means no mount. The helper is killed and the log is included in
  // the error.
  if (n != 1) {
    end(pid_);
    pid_ = -1;
    throw std::runtime_error("the fault drive did not mount:\n" + read_text(log));
  }
}

void FaultDrive::fail(const std::vector<Fault>& faults) {
  // The generation is shared by every drive in the process and keeps rising, so each new table
  // differs from the previous one.
  static int generation = 0;
  std::string table = "gen " + std::to_string(++generation) + "\n";
  for (const auto& fault : faults) table += table_line(fault);
  // Whole or not at all: the drive reads the table at every call.
  const std::filesystem::path next = table_.string() + ".next";
  write_text(next, table);
  std::filesystem::rename(next, table_);
}

void FaultDrive::pull() {
  // A second pull, or a failed start, leaves pid_ at -1 and does nothing.
  if (pid_ < 0) return;
  end(pid_);
  pid_ = -1;
}

FaultDrive::~FaultDrive() {
  // Tries a normal unmount first and falls back to a lazy detach when the mount is busy. The
  // helper is killed after that.
  if (::umount2(mount_point_.c_str(), 0) != 0) ::umount2(mount_point_.c_str(), MNT_DETACH);
  if (pid_ >= 0) end(pid_);
}

}  // namespace orvale_test
