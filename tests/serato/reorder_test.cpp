/*
 * Tests the alphabetical reorder of a neworder.pref file: the sort and its backup, a second run
 * that writes nothing, an empty list, refusals, a temporary write that fails, a missing file, and
 * where the backup goes. Each test writes the file into a fresh TempDir and calls reorder_in.
 * holds_temporary checks that no file ending in .orvale-tmp was left behind. next_temporary_of
 * predicts the next temporary name, so a test can block that name with a directory.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "fs/open_folder.h"
#include "fs/temporary_file.h"
#include "order_pref_bytes.h"
#include "serato/order_pref.h"
#include "support/test_support.h"

namespace {

namespace fsys = std::filesystem;
using orvale_app_lib::serato::order_pref::backup_path;
using orvale_app_lib::serato::order_pref::reorder_alphabetically;
using orvale_test::read_text;
using orvale_test::TempDir;
using orvale_test::write_text;

// The order file of `dir` put in order through the folder held open, as a sync does.
orvale_app_lib::Result<orvale_app_lib::serato::order_pref::ReorderResult> reorder_in(
    const fsys::path& dir) {
  auto folder = orvale_app_lib::fs::OpenFolder::open(dir);
  // If the folder cannot be opened, its error becomes the result and the reorder is never tried.
  if (!folder) return std::move(folder).error();
  return reorder_alphabetically(*folder, "neworder.pref");
}

bool holds_temporary(const fsys::path& dir) {
  for (const auto& entry : fsys::directory_iterator(dir))
    if (entry.path().filename().string().ends_with(".orvale-tmp")) return true;
  return false;
}

// The name the next temporary file of `target` will take: the serial after
// the one a probe gets now.
fsys::path next_temporary_of(const fsys::path& target) {
  const fsys::path probe = orvale_app_lib::fs::temporary_beside(target);
  const std::string suffix = ".orvale-tmp";
  std::string name = probe.filename().string();
  // Drops the suffix and reads the digits after the last dash. A probe named x-7.orvale-tmp gives
  // the name x-7, the serial 7 and the answer x-8.orvale-tmp; std::stoull throws if no digits
  // follow the dash.
  name.resize(name.size() - suffix.size());
  const auto dash = name.rfind('-');
  const auto serial = std::stoull(name.substr(dash + 1));
  return probe.parent_path() / (name.substr(0, dash + 1) + std::to_string(serial + 1) + suffix);
}

TEST(Reorder, SortsWithBackupAndSecondRunWritesNothing) {
  TempDir dir;
  const fsys::path pref = dir / "neworder.pref";
  const std::string before = pref_bytes({"b", "A%%z", "a", "A", "A%%b"});
  write_text(pref, before);

  auto first = reorder_in(dir.path());
  ASSERT_TRUE(first.ok()) << first.error().message;
  EXPECT_TRUE(first->changed);
  EXPECT_EQ(first->entry_count, 5u);
  EXPECT_EQ(first->backup, dir / "neworder.pref.bak");
  // The expected order matches plain byte comparison: 'A' comes before 'a', and an entry comes
  // before its longer forms that share its start.
  EXPECT_EQ(read_text(pref), pref_bytes({"A", "A%%b", "A%%z", "a", "b"}));
  EXPECT_EQ(read_text(first->backup), before);
  EXPECT_FALSE(holds_temporary(dir.path()));

  // Removing the backup and keeping the write time lets the lines below show that the second run
  // neither rewrote the file nor made a backup, though it still reports the backup path.
  const auto sorted_time = fsys::last_write_time(pref);
  fsys::remove(first->backup);
  auto second = reorder_in(dir.path());
  ASSERT_TRUE(second.ok()) << second.error().message;
  EXPECT_FALSE(second->changed);
  EXPECT_EQ(second->entry_count, 5u);
  EXPECT_EQ(second->backup, first->backup);
  EXPECT_FALSE(fsys::exists(second->backup));
  EXPECT_EQ(fsys::last_write_time(pref), sorted_time);
}

TEST(Reorder, EmptyListIsNotRewritten) {
  TempDir dir;
  write_text(dir / "neworder.pref", pref_bytes({}));
  auto result = reorder_in(dir.path());
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_FALSE(result->changed);
  EXPECT_EQ(result->entry_count, 0u);
  EXPECT_FALSE(fsys::exists(dir / "neworder.pref.bak"));
}

TEST(Reorder, RefusalsLeaveTheFileUntouched) {
  // A repeated entry shrinks the count from 3 to 2, and the reorder refuses rather than drop it.
  // CRLF endings leave a \r on the first line, and a leading U+FEFF (shown in the message) also
  // fails the first-line check.
  const std::pair<std::string, std::string> cases[] = {
      {pref_bytes({"b", "a", "b"}),
       "neworder.pref: entry count changed (3 -> 2), refusing to write"},
      {utf16("[begin record]\r\n[crate]b\r\n[crate]a\r\n[end record]\r\n"),
       "neworder.pref: unexpected first line \"[begin record]\\r\" (expected \"[begin record]\")"},
      {utf16("\xEF\xBB\xBF[begin record]\n[crate]b\n[crate]a\n[end record]\n"),
       "neworder.pref: unexpected first line \"\\u{feff}[begin record]\" (expected \"[begin "
       "record]\")"},
  };
  for (const auto& [bytes, message] : cases) {
    TempDir dir;
    write_text(dir / "neworder.pref", bytes);
    auto result = reorder_in(dir.path());
    ASSERT_FALSE(result.ok()) << message;
    EXPECT_EQ(result.error().message, message);
    EXPECT_EQ(read_text(dir / "neworder.pref"), bytes);
    EXPECT_FALSE(fsys::exists(dir / "neworder.pref.bak"));
    EXPECT_FALSE(holds_temporary(dir.path()));
  }
}

TEST(Reorder, FailedTemporaryWriteKeepsTheFileAndTheFreshBackup) {
  TempDir dir;
  const std::string before = pref_bytes({"b", "a"});
  write_text(dir / "neworder.pref", before);
  write_text(dir / "neworder.pref.bak", "older backup");
  // A directory sitting at the next temporary file's name makes writing that file fail.
  fsys::create_directory(next_temporary_of(dir / "neworder.pref"));

  auto result = reorder_in(dir.path());
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, "É uma pasta, não um arquivo");
  EXPECT_EQ(read_text(dir / "neworder.pref"), before);
  // The older backup had already been replaced with the current bytes before the temporary write
  // failed.
  EXPECT_EQ(read_text(dir / "neworder.pref.bak"), before);
}

TEST(Reorder, MissingFileReportsTheSystemText) {
  TempDir dir;
  auto result = reorder_in(dir.path());
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, "O arquivo ou a pasta não existe");
}

TEST(BackupPath, IsTheSiblingWithBak) {
  EXPECT_EQ(backup_path("/s/neworder.pref"), fsys::path("/s/neworder.pref.bak"));
  EXPECT_EQ(backup_path("/s/other.pref"), fsys::path("/s/other.pref.bak"));
  EXPECT_EQ(backup_path("neworder.pref"), fsys::path("neworder.pref.bak"));
  // A name that is not valid UTF-8, and the root path, both get neworder.pref.bak beside their
  // parent.
  EXPECT_EQ(backup_path("/s/\xFF.pref"), fsys::path("/s/neworder.pref.bak"));
  EXPECT_EQ(backup_path("/"), fsys::path("/neworder.pref.bak"));
}

}  // namespace
