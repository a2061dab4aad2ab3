/*
 * Names the hidden temporary file written beside a target. It falls back to "crate" for an
 * unusable name, and to a hashed short name when the full name would pass NAME_MAX.
 */
#include "sync/temporary_file.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fs/file_io.h"

namespace orvale_app_lib::sync {

namespace {

constexpr std::string_view kSuffix = ".orvale-tmp";

// FNV-1a: names that differ keep apart, and the same target always gets the same name.
std::string short_name_of(const std::string& name) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : name) hash = (hash ^ c) * 0x100000001b3ull;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return "crate-" + std::string(text);
}

}  // namespace

std::filesystem::path temporary_beside(const std::filesystem::path& target) {
  std::string name = target.filename().native();
  // Empty and dot names are not names of a file of their own, and a name that is not UTF-8 is not
  // kept in the temporary name.
  if (name.empty() || name == "." || name == ".." || !fs::is_valid_utf8(name)) name = "crate";
  // The dot and the 11-byte suffix add 12 bytes: with NAME_MAX at 255, names up to 243 bytes are
  // kept and longer ones are hashed.
  if (1 + name.size() + kSuffix.size() > NAME_MAX) name = short_name_of(name);
  return target.parent_path() / ("." + name + std::string(kSuffix));
}

}  // namespace orvale_app_lib::sync
