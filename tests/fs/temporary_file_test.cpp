#include "fs/temporary_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <regex>
#include <string>

namespace {

namespace fsys = std::filesystem;
using orvale_app_lib::fs::is_stand_in_stem;
using orvale_app_lib::fs::temporary_beside;

TEST(TemporaryBeside, NamesAreHiddenBesideTheTargetCarryTheProcessAndNeverRepeat) {
  const std::string pid = std::to_string(::getpid());
  struct Case {
    fsys::path target;
    std::string stem;
  };
  // A target whose name holds a byte that is not valid UTF-8 is expected to give the plain stem
  // crate.
  const Case cases[] = {
      {"/s/Subcrates/House%%Deep.crate", "House%%Deep.crate"},
      {"/s/Subcrates/bad\xff.crate", "crate"},
      {"/s/Orvale/managed_crates.json", "managed_crates.json"},
      {"neworder.pref", "neworder.pref"},
  };
  for (const auto& c : cases) {
    const fsys::path first = temporary_beside(c.target);
    const fsys::path second = temporary_beside(c.target);
    EXPECT_NE(first, second) << c.target;
    EXPECT_EQ(first.parent_path(), c.target.parent_path());
    // Each '.' and '%' of the stem is escaped, so the first case becomes
    // \.House\%\%Deep\.crate\.<pid>-<digits>\.orvale-tmp. regex_match needs the whole filename to
    // fit that pattern.
    const std::regex form("\\." + std::regex_replace(c.stem, std::regex(R"([.%])"), R"(\$&)") +
                          "\\." + pid + R"(-\d+\.orvale-tmp)");
    EXPECT_TRUE(std::regex_match(first.filename().string(), form)) << first;
  }

  // A target at the system's limit gets a short stand-in name of its own.
  const fsys::path longest = "/s/Subcrates/" + std::string(249, 'n') + ".crate";
  const std::string name = temporary_beside(longest).filename().string();
  EXPECT_LE(name.size(), static_cast<std::size_t>(NAME_MAX));
  // The stem runs from just after the leading dot to the next dot.
  const std::string stem = name.substr(1, name.find('.', 1) - 1);
  EXPECT_TRUE(is_stand_in_stem(stem)) << name;
  EXPECT_NE(stem, temporary_beside("/s/Subcrates/" + std::string(249, 'm') + ".crate")
                      .filename()
                      .string()
                      .substr(1, stem.size()));
  EXPECT_FALSE(is_stand_in_stem("crate-0123"));
  EXPECT_FALSE(is_stand_in_stem("House.crate"));
}

}  // namespace
