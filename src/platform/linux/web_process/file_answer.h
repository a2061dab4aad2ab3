#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orvale_app_lib::platform {

// The media source's file, opened and read on threads of their own: a drive
// that stops answering holds one of them, never its caller, which waits at
// most its limit and can be let go of sooner.

// An open descriptor, closed once the last of its readers is done with it.
struct OpenFile {
  explicit OpenFile(int fd) : fd(fd) {}
  ~OpenFile();
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  const int fd;
};

struct OpenedFile {
  std::shared_ptr<OpenFile> file;  // null when it failed
  std::uint64_t size = 0;
  std::string error;  // why not, when it failed
};

// Opens `path` for reading when it names a regular file; anything else (a
// folder, a named pipe, a device) is refused without being waited on. Answers
// `done` once, on a thread of its own: with the file, with why not, or, when
// the drive has not answered within `limit`, with that.
void open_file_off_thread(std::string path, std::chrono::milliseconds limit,
                          std::function<void(OpenedFile)> done);

struct ReadAnswer {
  enum class Kind { bytes, released, failed } kind = Kind::failed;
  std::vector<char> bytes;  // what was read: fewer at the file's end
  std::string error;
};

// Reads of one file for one caller thread at a time.
class FileReader {
 public:
  explicit FileReader(std::chrono::milliseconds limit) : limit_(limit) {}
  // Up to `length` bytes at `offset`. Waits until the read answers, the limit
  // passes (failed) or `release` is called (released).
  ReadAnswer read(const std::shared_ptr<OpenFile>& file, std::uint64_t offset, std::size_t length);
  // Lets the read under way, and every later one until `hold`, go at once.
  void release();
  void hold();

 private:
  struct Waiting;
  std::chrono::milliseconds limit_;
  std::mutex mutex_;
  bool released_ = false;
  std::shared_ptr<Waiting> waiting_;
};

}  // namespace orvale_app_lib::platform
