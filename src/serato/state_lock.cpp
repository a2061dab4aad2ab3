/*
 * Takes an flock on the Serato folder's own descriptor, shared for reads and exclusive for writes,
 * retrying without blocking until the wait's bound. A held StateLock keeps the descriptor open; an
 * unheld one carries an empty descriptor.
 */
#include "serato/state_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <thread>

#include "error/cause_text.h"
#include "fs/look_up.h"
#include "text/utf8_lossy.h"

namespace orvale_app_lib::serato {

namespace {

// What a drive answers when it keeps no locks at all.
bool keeps_no_locks(int error) {
  // A drive answering with any of these is treated as lockless, not as a failure, and the command
  // goes on unheld.
  return error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP || error == EINVAL ||
         error == ENOSYS;
}

std::string quoted(const std::filesystem::path& path) {
  return "'" + text::utf8_lossy(path.native()) + "'";
}

}  // namespace

Result<StateLock> StateLock::take(const std::filesystem::path& serato_dir, LockUse use,
                                  const LockWait& wait) {
  fs::UniqueFd folder(::open(serato_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) {
    const int error = errno;
    // Whether a folder stands there at all is the look-up's to say.
    const fs::LookUp found = fs::look_up(serato_dir);
    // An absent path or one that is not a folder gives an unheld lock; for the error, the
    // look-up's errno wins when it failed, else the open's.
    if (!found.failed() && !found.is(fs::Kind::folder)) return StateLock(fs::UniqueFd());
    return AppError("Não foi possível abrir a pasta do Serato " + quoted(serato_dir) + ": " +
                    errno_text(found.failed() ? found.error() : error));
  }
  // LOCK_NB makes a busy folder answer EWOULDBLOCK at once, so the loop can check the deadline.
  const int operation = (use == LockUse::write ? LOCK_EX : LOCK_SH) | LOCK_NB;
  const auto deadline = std::chrono::steady_clock::now() + wait.bound;
  bool told_busy = false;
  for (;;) {
    if (::flock(folder.get(), operation) == 0) return StateLock(std::move(folder));
    const int error = errno;
    if (error == EINTR) continue;
    if (keeps_no_locks(error)) return StateLock(fs::UniqueFd());
    if (error != EWOULDBLOCK)
      return AppError("Não foi possível reservar a pasta do Serato " + quoted(serato_dir) + ": " +
                      errno_text(error));
    // on_busy fires only on the first busy answer; with the default two-minute bound and 50 ms
    // step, about 2400 tries precede the error.
    if (!told_busy && wait.on_busy) wait.on_busy();
    told_busy = true;
    if (std::chrono::steady_clock::now() >= deadline)
      return AppError("Outra janela do Orvale está gravando na pasta do Serato " +
                      quoted(serato_dir) +
                      " e ainda não terminou. Tente de novo quando ela terminar; nada foi "
                      "alterado.");
    std::this_thread::sleep_for(wait.step);
  }
}

}  // namespace orvale_app_lib::serato
