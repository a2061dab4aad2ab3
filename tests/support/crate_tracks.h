#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "serato/crate_file.h"

namespace orvale_test {

// The tracks of `file_name` in the Serato folder's Subcrates; none, with a
// failure, when it cannot be read.
inline std::vector<std::string> crate_tracks(const std::filesystem::path& serato,
                                             const std::string& file_name) {
  auto crate = orvale_app_lib::serato::crate_file::SeratoCrate::read_from_file(
      serato / "Subcrates" / file_name);
  EXPECT_TRUE(crate.ok()) << file_name;
  return crate.ok() ? crate->tracks : std::vector<std::string>{};
}

}  // namespace orvale_test
