#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.h"
#include "fs/open_folder.h"

namespace orvale_app_lib::sync::engine {

// The crate files of Subcrates as a plan reads them: each opened from the
// folder held open and read whole once, and compared as bytes with the crate
// the writer would make before anything is decoded. Most crates of a sync are
// the program's own, unchanged since it wrote them.
class ExistingCrates {
 public:
  // None are held while Subcrates is not there yet.
  static Result<ExistingCrates> open(const std::filesystem::path& subcrates);

  // What stands under a crate's name.
  struct Found {
    bool regular_file = false;  // a regular file, links followed
    bool read = false;          // its bytes were read: bytes() holds them
  };
  Result<Found> find(const std::string& file_name);
  // The bytes of the file that find() last read.
  std::string_view bytes() const { return {buffer_.get(), size_}; }

  // Whether those bytes are exactly what writing these tracks makes.
  bool hold_exactly(const std::vector<std::string>& tracks);
  // The tracks those bytes hold; none when they are no crate.
  std::vector<std::string> tracks() const;

 private:
  Result<void> read_whole(int fd, std::size_t expected, const std::string& file_name);

  std::optional<fs::OpenFolder> folder_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
  std::string encoded_;
};

}  // namespace orvale_app_lib::sync::engine
