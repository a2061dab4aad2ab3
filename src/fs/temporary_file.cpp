#include "fs/temporary_file.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fs/file_io.h"

namespace orvale_app_lib::fs {

namespace {

constexpr std::string_view kSuffix = ".orvale-tmp";
constexpr std::string_view kFallback = "crate";
constexpr std::string_view kShortPrefix = "crate-";
constexpr std::size_t kHashDigits = 16;

std::atomic<std::uint64_t> next_serial{0};

// FNV-1a: names that differ keep apart, and the same target always gets the same name.
std::string short_name_of(const std::string& name) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : name) hash = (hash ^ c) * 0x100000001b3ull;
  char text[kHashDigits + 1];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return std::string(kShortPrefix) + text;
}

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The process id of a name "<stem>.<pid>-<serial>", with the stem; nothing
// when the name has another form.
bool split_process_part(std::string_view middle, std::string_view& stem, pid_t& pid) {
  const auto dot = middle.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view part = middle.substr(dot + 1);
  const auto dash = part.find('-');
  if (dash == std::string_view::npos) return false;
  const std::string_view pid_text = part.substr(0, dash);
  if (!all_digits(pid_text) || !all_digits(part.substr(dash + 1))) return false;
  long long value = 0;
  const auto [end, error] =
      std::from_chars(pid_text.data(), pid_text.data() + pid_text.size(), value);
  if (error != std::errc() || end != pid_text.data() + pid_text.size() || value <= 0 ||
      value > INT_MAX)
    return false;
  stem = middle.substr(0, dot);
  pid = static_cast<pid_t>(value);
  return true;
}

// A process that has ended can no longer be writing. This process runs its
// file commands one at a time, so its own earlier temporaries are leftovers too.
bool has_ended_or_is_this(pid_t pid) {
  if (pid == ::getpid()) return true;
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

bool is_leftover(std::string_view name, const std::function<bool(std::string_view)>& ours) {
  if (!is_temporary_name(name)) return false;
  const std::string_view middle = name.substr(1, name.size() - 1 - kSuffix.size());
  std::string_view stem;
  pid_t pid = 0;
  if (split_process_part(middle, stem, pid))
    return !stem.empty() && ours(stem) && has_ended_or_is_this(pid);
  // The older form carried no process id; no running copy of this program writes it.
  return ours(middle);
}

std::filesystem::path temporary_named(const std::filesystem::path& target, bool short_name) {
  std::string name = target.filename().native();
  if (name.empty() || name == "." || name == ".." || !is_valid_utf8(name))
    name = std::string(kFallback);
  const std::string process_part =
      "." + std::to_string(::getpid()) + "-" + std::to_string(next_serial.fetch_add(1));
  if (short_name || 1 + name.size() + process_part.size() + kSuffix.size() > NAME_MAX)
    name = short_name_of(name);
  return target.parent_path() / ("." + name + process_part + std::string(kSuffix));
}

}  // namespace

bool is_temporary_name(std::string_view name) {
  return name.size() > 1 + kSuffix.size() && name.front() == '.' && name.ends_with(kSuffix);
}

std::filesystem::path temporary_beside(const std::filesystem::path& target) {
  return temporary_named(target, false);
}

std::filesystem::path short_temporary_beside(const std::filesystem::path& target) {
  return temporary_named(target, true);
}

bool is_stand_in_stem(std::string_view stem) {
  if (stem == kFallback) return true;
  if (stem.size() != kShortPrefix.size() + kHashDigits || !stem.starts_with(kShortPrefix))
    return false;
  for (char c : stem.substr(kShortPrefix.size()))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

void remove_leftover_temporaries(const std::filesystem::path& folder,
                                 const std::function<bool(std::string_view stem)>& ours) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> leftovers;
  while (const dirent* entry = ::readdir(dir))
    if (is_leftover(entry->d_name, ours)) leftovers.emplace_back(entry->d_name);
  ::closedir(dir);
  for (const auto& name : leftovers) {
    // Only files: a folder of that name is not something this program made.
    const std::filesystem::path path = folder / name;
    std::error_code ec;
    if (std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::regular)
      std::filesystem::remove(path, ec);
  }
}

}  // namespace orvale_app_lib::fs
