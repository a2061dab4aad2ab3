#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <ctime>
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
  // What a later run may remove under the note: the file whatever it holds,
  // or only while it is still empty (a placeholder under a final name).
  enum class Contents { any, empty };
  // The same for the file whose metadata is `info` (from its descriptor).
  static std::optional<PartialFileRecord> make(const std::filesystem::path& folder,
                                               const std::filesystem::path& file,
                                               const struct stat& info,
                                               Contents contents = Contents::any);
  PartialFileRecord(PartialFileRecord&& other) noexcept
      : note_(std::move(other.note_)), text_(std::move(other.text_)), made_(other.made_) {
    other.note_.clear();
  }
  PartialFileRecord& operator=(PartialFileRecord&& other) noexcept {
    std::swap(note_, other.note_);
    std::swap(text_, other.text_);
    std::swap(made_, other.made_);
    return *this;
  }
  ~PartialFileRecord();

  // The file could not be removed (its drive pulled or failing): the note
  // stays after this step, saying so and when, for a later run to remove the
  // file once its drive is back.
  void leave();

 private:
  PartialFileRecord(std::filesystem::path note, std::string text, std::time_t made)
      : note_(std::move(note)), text_(std::move(text)), made_(made) {}
  std::filesystem::path note_;
  std::string text_;  // "<device> <inode>", then the path
  std::time_t made_ = 0;
};

// What one note says.
struct RecordedPartialFile {
  long pid = 0;  // of the program that wrote it
  dev_t device = 0;
  ino_t inode = 0;
  std::filesystem::path file;
  // Removed only while it holds nothing.
  bool only_empty = false;
  // For a file its step left behind: when the note was made and when the
  // step let it go. Its drive may have come back under other numbers.
  std::optional<std::pair<std::time_t, std::time_t>> left;
};

// "part-<pid>-<n>": the notes' own names; a note being written is the same
// name behind a ".".
inline constexpr const char* kPartialNotePrefix = "part-";

// Nothing for a name or a text that is not a note's.
std::optional<RecordedPartialFile> read_partial_file_record(const std::filesystem::path& note);

}  // namespace orvale_app_lib::download
