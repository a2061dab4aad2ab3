#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace orvale_app_lib::download {

// A note in the program's own folder naming one file that is the program's
// only for a while (a temporary MP3, a download in the daemon's folder), kept
// for as long as the file is in use, so that the file of a run that was
// killed can be told from a user's file of the same name and removed later.
class PartialFileRecord {
 public:
  // Nothing when the note cannot be written: the step goes on without it.
  static std::optional<PartialFileRecord> make(const std::filesystem::path& folder,
                                               const std::filesystem::path& file);
  PartialFileRecord(PartialFileRecord&& other) noexcept : note_(std::move(other.note_)) {
    other.note_.clear();
  }
  PartialFileRecord& operator=(PartialFileRecord&& other) noexcept {
    std::swap(note_, other.note_);
    return *this;
  }
  ~PartialFileRecord();

 private:
  explicit PartialFileRecord(std::filesystem::path note) : note_(std::move(note)) {}
  std::filesystem::path note_;
};

// What one note says.
struct RecordedPartialFile {
  long pid = 0;  // of the program that wrote it
  dev_t device = 0;
  ino_t inode = 0;
  std::filesystem::path file;
};

// "part-<pid>-<n>": the notes' own names; a note being written is the same
// name behind a ".".
inline constexpr const char* kPartialNotePrefix = "part-";

// Nothing for a name or a text that is not a note's.
std::optional<RecordedPartialFile> read_partial_file_record(const std::filesystem::path& note);

}  // namespace orvale_app_lib::download
