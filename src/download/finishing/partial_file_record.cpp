#include "download/finishing/partial_file_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <vector>

#include "fs/file_io.h"
#include "fs/look_up.h"

namespace orvale_app_lib::download {

namespace {

std::atomic<unsigned long> next_note{0};

template <typename T>
bool parse_number(std::string_view text, T& out) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// Written under a hidden name and renamed whole: a kill mid-write must not
// leave a note that names nothing while the file it guards stays.
bool write_note(const std::filesystem::path& note, const std::string& text) {
  const auto draft = note.parent_path() / ("." + note.filename().string());
  const int fd = ::open(draft.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool written = fs::write_all(fd, text).ok();
  ::close(fd);
  if (!written || ::rename(draft.c_str(), note.c_str()) != 0) {
    ::unlink(draft.c_str());
    return false;
  }
  return true;
}

}  // namespace

std::optional<PartialFileRecord> PartialFileRecord::make(const std::filesystem::path& folder,
                                                         const std::filesystem::path& file) {
  const fs::LookUp found = fs::look_up(file, fs::Links::keep);
  if (!found.is(fs::Kind::file)) return std::nullopt;
  return make(folder, file, found.status());
}

std::optional<PartialFileRecord> PartialFileRecord::make(const std::filesystem::path& folder,
                                                         const std::filesystem::path& file,
                                                         const struct stat& info,
                                                         Contents contents) {
  if (folder.empty() || !S_ISREG(info.st_mode)) return std::nullopt;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::string name =
      kPartialNotePrefix + std::to_string(::getpid()) + "-" + std::to_string(++next_note);
  const auto note = folder / name;
  const std::filesystem::path where = std::filesystem::absolute(file, ec);
  if (ec) return std::nullopt;
  std::string identity = std::to_string(info.st_dev) + " " + std::to_string(info.st_ino);
  if (contents == Contents::empty) identity += " 0";
  // The path goes last and whole: it may hold any byte but NUL.
  const std::string path_line = "\n" + where.native();
  if (!write_note(note, identity + path_line)) return std::nullopt;
  return PartialFileRecord(note, identity + path_line, std::time(nullptr));
}

void PartialFileRecord::leave() {
  if (note_.empty()) return;
  const std::size_t line_end = text_.find('\n');
  const std::string left = text_.substr(0, line_end) + " " + std::to_string(made_) + " " +
                           std::to_string(std::time(nullptr)) + text_.substr(line_end);
  // A note that cannot say it was left still names the file as one in use.
  if (write_note(note_, left)) note_.clear();
}

PartialFileRecord::~PartialFileRecord() {
  if (!note_.empty()) ::unlink(note_.c_str());
}

std::optional<RecordedPartialFile> read_partial_file_record(const std::filesystem::path& note) {
  std::string name = note.filename().string();
  // A draft carries only its writer's pid: whatever it guards is still named
  // by nothing, and the draft itself goes once that writer has ended.
  const bool draft = name.starts_with(".");
  if (draft) name.erase(0, 1);
  const std::string_view prefix = kPartialNotePrefix;
  if (name.rfind(prefix, 0) != 0) return std::nullopt;
  const std::string_view rest = std::string_view(name).substr(prefix.size());
  const std::size_t dash = rest.find('-');
  unsigned long seq = 0;
  RecordedPartialFile out;
  if (dash == std::string_view::npos || !parse_number(rest.substr(0, dash), out.pid) ||
      !parse_number(rest.substr(dash + 1), seq) || out.pid <= 0)
    return std::nullopt;
  if (draft) return out;
  auto text = fs::read_file(note);
  if (!text) return std::nullopt;
  const std::size_t line_end = text->find('\n');
  if (line_end == std::string::npos || line_end + 1 >= text->size()) return std::nullopt;
  // "<device> <inode>", then "0" for a file removed only while empty, and for
  // a file left behind "<made> <left>" after them.
  std::vector<std::string_view> numbers;
  for (std::string_view line = std::string_view(*text).substr(0, line_end); !line.empty();) {
    const std::size_t blank = line.find(' ');
    numbers.push_back(line.substr(0, blank));
    line = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
  }
  if (numbers.size() < 2 || numbers.size() > 5 || !parse_number(numbers[0], out.device) ||
      !parse_number(numbers[1], out.inode))
    return std::nullopt;
  std::size_t next = 2;
  if (numbers.size() % 2 == 1) {
    if (numbers[next] != "0") return std::nullopt;
    out.only_empty = true;
    ++next;
  }
  if (next < numbers.size()) {
    std::pair<std::time_t, std::time_t> left;
    if (!parse_number(numbers[next], left.first) || !parse_number(numbers[next + 1], left.second))
      return std::nullopt;
    out.left = left;
  }
  out.file = text->substr(line_end + 1);
  return out;
}

}  // namespace orvale_app_lib::download
