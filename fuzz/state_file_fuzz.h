#pragma once

// Any bytes as one of the two state files: the load answers a record or an
// error, and a loaded record survives a save and a second load.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fs/file_io.h"
#include "fuzz_support.h"

namespace orvale_fuzz {

// path_of, load and save are one state file's module functions.
template <typename PathOf, typename Load, typename Save>
int fuzz_state_file(const std::uint8_t* data, std::size_t size, PathOf path_of, Load load,
                    Save save) {
  static const ScratchDir serato_dir;
  static const std::filesystem::path file = path_of(serato_dir.path());
  static const bool made = std::filesystem::create_directories(file.parent_path());
  (void)made;
  if (!orvale_app_lib::fs::write_file(file, as_bytes(data, size)).ok()) fail("writing the input");

  auto record = load(serato_dir.path());
  if (!record.ok()) return 0;
  if (!save(serato_dir.path(), *record).ok()) fail("save of a loaded record");
  auto again = load(serato_dir.path());
  if (!again.ok()) fail("reload: " + again.error().message);
  if (!(*again == *record)) fail("reloaded record differs from the one saved");
  return 0;
}

}  // namespace orvale_fuzz
