#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>

#include "download/audio/source_file.h"
#include "download/finishing/partial_file_record.h"
#include "error/result.h"
#include "fs/open_folder.h"

namespace orvale_app_lib::download {

// The ".part.mp3" file of one finishing step, made new for it inside the
// folder held open: whatever already has the name (a user's file, an earlier
// download, a link, another step's file) is never opened. It is removed when
// the step ends without having moved it into place, unless it is kept.
class TemporaryFile {
 public:
  // A new, empty file of that name in the folder, open for reading and
  // writing; nothing when the name is taken. The folder must outlive it.
  static Result<std::optional<TemporaryFile>> claim(const fs::OpenFolder& folder,
                                                    const std::string& name);

  TemporaryFile(TemporaryFile&& other) noexcept;
  TemporaryFile& operator=(TemporaryFile&& other) noexcept;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile();

  // Its path through the folder's, for messages.
  const std::filesystem::path& path() const { return path_; }
  const std::string& name() const { return name_; }
  int fd() const { return fd_; }
  Result<void> write_all(const void* data, std::size_t size);
  // The source's bytes from its start to the size it had when opened, read
  // through its descriptor. Gives up, failing, once `stop` is set.
  Result<void> copy_from(const audio::SourceFile& source, const std::atomic<bool>& stop);
  // Notes the file in the program's folder of notes for as long as it may be
  // left behind; one that cannot be removed keeps its note for a later run.
  void note_in(const std::filesystem::path& records_folder);
  // Whether `name` in its folder is this very file now.
  bool is_named(const std::string& name) const;
  // It has been renamed into place, or is kept where it is: nothing is
  // removed at the end.
  void placed() { placed_ = true; }

 private:
  TemporaryFile(const fs::OpenFolder& folder, std::string name, int fd)
      : folder_(&folder), name_(std::move(name)), path_(folder.path() / name_), fd_(fd) {}
  // True when nothing of it is left under its name.
  bool remove_if_still_named() const;
  void close_and_discard();

  const fs::OpenFolder* folder_;
  std::string name_;
  std::filesystem::path path_;
  int fd_ = -1;
  bool placed_ = false;
  std::optional<PartialFileRecord> record_;
};

// The text of a step that gave up because the program is closing.
inline constexpr const char* kFinishingStopped =
    "Finalização do MP3 interrompida: o programa está sendo fechado.";

}  // namespace orvale_app_lib::download
