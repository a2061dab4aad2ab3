// The source check that `./dev test` runs first, over a tree of its own with
// direct look-ups planted: each is named with its line and the call to use,
// and what only looks like one is let be.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/test_support.h"

namespace {

// One run of the checker: status is what pclose returns, a wait status that is 0 only when the
// script exited 0, and -1 when popen failed.
struct Checked {
  int status = -1;
  std::string output;
};

Checked check(const std::filesystem::path& root) {
  // The script comes from ORVALE_SOURCE_DIR, or the current folder if unset; stderr joins the
  // output so every message is read, and timeout caps the run at 60 seconds.
  const char* source = std::getenv("ORVALE_SOURCE_DIR");
  const std::string command = "timeout 60 python3 '" + std::string(source ? source : ".") +
                              "/tools/check_door.py' '" + root.string() + "' 2>&1 </dev/null";
  Checked checked;
  FILE* out = ::popen(command.c_str(), "r");
  if (!out) return checked;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
    checked.output.append(buffer, n);
  checked.status = ::pclose(out);
  return checked;
}

TEST(CheckDoor, NamesEachDirectLookUpWithTheCallToUseAndLetsTheRestBe) {
  struct Case {
    const char* code;
    const char* flagged;  // what the message names; nullptr when nothing is
    const char* instead;
  };
  // Cases with nullptr mention the names without making a direct call: a member call, a struct
  // named stat, a comment, a string, a function whose name only ends in exists.
  const Case cases[] = {
      {"if (::stat(p.c_str(), &st) != 0) return {};", "(stat)", "fs::look_up"},
      {"lstat(p, &st);", "(lstat)", "fs::look_up"},
      {"::fstatat(fd, n, &st, 0);", "(fstatat)", "fs::look_up"},
      {"if (access(p, R_OK) == 0) {}", "(access)", "fs::look_up"},
      {"DIR* d = ::opendir(p);", "(opendir)", "fs::FolderEntries"},
      {"while (readdir(d)) {}", "(readdir)", "fs::FolderEntries"},
      {"std::filesystem::exists(p, ec);", "(std::filesystem::exists)", "fs::look_up"},
      {"std::filesystem::is_directory(p, ec);", "(std::filesystem::is_directory)", "fs::look_up"},
      {"namespace stdfs = std::filesystem; bool b = stdfs::is_regular_file(p);",
       "(std::filesystem::is_regular_file)", "fs::look_up"},
      {"for (std::filesystem::directory_iterator it(p, ec); ;) {}",
       "(std::filesystem::directory_iterator)", "fs::FolderEntries"},
      {"if (is_symlink(path)) {}", "(is_symlink, unqualified)", "fs::look_up"},
      // Only looks like one.
      {"const fs::LookUp found = fs::look_up(p); found.status();", nullptr, nullptr},
      {"struct stat st {}; int n = reply.status(); x->stat(1);", nullptr, nullptr},
      {"// ::stat(p) in a comment\n/* readdir(d) */", nullptr, nullptr},
      {"const char* t = \"lstat(p) in a string\";", nullptr, nullptr},
      {"bool my_exists(int); my_exists(1);", nullptr, nullptr},
  };
  // One file a case, checked in one run.
  orvale_test::TempDir root;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    orvale_test::write_text(root / "src/sync" / ("case_" + std::to_string(i) + ".cpp"),
                            "\n" + std::string(cases[i].code) + "\n");
  }
  // The door itself is let be.
  orvale_test::write_text(root / "src/fs/look_up.cpp", "::fstatat(fd, n, &st, 0);\n");
  const Checked checked = check(root.path());
  // The flagged cases must make the run fail.
  EXPECT_NE(checked.status, 0);
  // The look_up file holds a direct call that is let be because it is the door itself.
  EXPECT_EQ(checked.output.find("src/fs/look_up.cpp"), std::string::npos) << checked.output;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.code);
    const std::string file = "src/sync/case_" + std::to_string(i) + ".cpp:";
    if (!c.flagged) {
      // A case that is let be must not have its file named anywhere in the output.
      EXPECT_EQ(checked.output.find(file), std::string::npos) << checked.output;
      continue;
    }
    EXPECT_NE(checked.output.find(file + "2: asks the system directly " + c.flagged + "; use " +
                                  c.instead),
              std::string::npos)
        << checked.output;
  }
}

TEST(CheckDoor, TheRepositoryPasses) {
  // The real tree must pass, so the source folder must be known.
  const char* source = std::getenv("ORVALE_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const Checked checked = check(source);
  EXPECT_EQ(checked.status, 0) << checked.output;
}

}  // namespace
