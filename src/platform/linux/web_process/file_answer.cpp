/*
 * Opens and reads a file on detached threads while the caller waits on a condition variable with a
 * time limit, so a stalled drive blocks only the detached thread. Each worker passes its result
 * through a Pending slot that both sides hold by shared_ptr, so neither frees it under the other.
 * FileReader records the slot it waits on, so that release, called from another thread, can wake
 * that wait early; hold undoes release.
 */
#include "platform/linux/web_process/file_answer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace orvale_app_lib::platform {

// Runs when the last shared_ptr is dropped, which may happen on a worker thread finishing a read
// after its caller gave up.
OpenFile::~OpenFile() { ::close(fd); }

namespace {

// One answer that a worker gives and a caller waits for; whichever of them
// is done with it last frees it.
template <class T>
struct Pending {
  std::mutex mutex;
  std::condition_variable changed;
  bool answered = false;
  T answer;

  void give(T value) {
    std::lock_guard lock(mutex);
    answer = std::move(value);
    answered = true;
    changed.notify_all();
  }
};

// Non-blocking, so that a named pipe with no writer opens at once and is
// refused by what it is, found on the one descriptor opened.
OpenedFile open_regular(const std::string& path) {
  OpenedFile opened;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    opened.error = "cannot open " + path + ": " + std::strerror(errno);
    return opened;
  }
  // The descriptor is owned before fstat, so each early return below closes it.
  auto file = std::make_shared<OpenFile>(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    opened.error = "cannot read " + path + ": " + std::strerror(errno);
    return opened;
  }
  if (!S_ISREG(st.st_mode)) {
    opened.error = "not a file: " + path;
    return opened;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  opened.file = std::move(file);
  opened.size = static_cast<std::uint64_t>(st.st_size);
  return opened;
}

// Loops because pread may return fewer bytes than asked: asking for 1000 bytes where 600 remain
// gives 600, then 0, and the answer holds 600 bytes. A failure returns no bytes and the default
// kind, failed.
ReadAnswer read_at(const OpenFile& file, std::uint64_t offset, std::size_t length) {
  ReadAnswer answer;
  answer.bytes.resize(length);
  std::size_t got = 0;
  while (got < length) {
    ssize_t n =
        ::pread(file.fd, answer.bytes.data() + got, length - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      answer.error = std::strerror(errno);
      answer.bytes.clear();
      return answer;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  answer.bytes.resize(got);
  answer.kind = ReadAnswer::Kind::bytes;
  return answer;
}

}  // namespace

void open_file_off_thread(std::string path, std::chrono::milliseconds limit,
                          std::function<void(OpenedFile)> done) {
  auto pending = std::make_shared<Pending<OpenedFile>>();
  // After a timeout the opener still runs and gives its result into a slot nobody reads. When it
  // then drops the slot, the file it opened is closed.
  std::thread([pending, path] { pending->give(open_regular(path)); }).detach();
  std::thread([pending, path, limit, done = std::move(done)] {
    std::unique_lock lock(pending->mutex);
    // wait_for returns the predicate's value, so false means the limit passed with no answer; done
    // is called once on either branch.
    if (!pending->changed.wait_for(lock, limit, [&] { return pending->answered; })) {
      lock.unlock();
      OpenedFile late;
      late.error = "the drive does not answer: " + path;
      return done(std::move(late));
    }
    OpenedFile opened = std::move(pending->answer);
    lock.unlock();
    done(std::move(opened));
  }).detach();
}

struct FileReader::Waiting : Pending<ReadAnswer> {};

ReadAnswer FileReader::read(const std::shared_ptr<OpenFile>& file, std::uint64_t offset,
                            std::size_t length) {
  auto waiting = std::make_shared<Waiting>();
  {
    std::lock_guard lock(mutex_);
    if (released_) return ReadAnswer{ReadAnswer::Kind::released, {}, {}};
    // Published so that release can find and wake this wait.
    waiting_ = waiting;
  }
  // The thread copies the shared_ptr, which keeps the descriptor open until pread returns even if
  // this caller has moved on.
  std::thread([waiting, file, offset, length] {
    waiting->give(read_at(*file, offset, length));
  }).detach();
  ReadAnswer answer;
  {
    std::unique_lock lock(waiting->mutex);
    // Also wakes when release marks the slot released before any answer has come.
    const bool answered = waiting->changed.wait_for(lock, limit_, [&] {
      return waiting->answered || waiting->answer.kind == ReadAnswer::Kind::released;
    });
    // On a timeout the answer keeps its default kind, failed.
    if (!answered) {
      answer.error = "the drive does not answer";
    } else {
      answer = std::move(waiting->answer);
    }
  }
  // Cleared so that a later release does not touch a finished wait.
  std::lock_guard lock(mutex_);
  waiting_.reset();
  return answer;
}

void FileReader::release() {
  std::lock_guard lock(mutex_);
  released_ = true;
  if (!waiting_) return;
  std::lock_guard waiting_lock(waiting_->mutex);
  // A read that has already answered keeps its bytes; only a read still pending becomes released.
  if (!waiting_->answered) waiting_->answer.kind = ReadAnswer::Kind::released;
  waiting_->changed.notify_all();
}

// Later reads run again; release stays in force until this is called.
void FileReader::hold() {
  std::lock_guard lock(mutex_);
  released_ = false;
}

}  // namespace orvale_app_lib::platform
