// The library on the file systems DJs' drives carry, each mounted through FUSE.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>

#include "commands/sync_commands.h"
#include "serato/crate_file.h"
#include "serato/crate_references.h"
#include "serato/manifest.h"
#include "serato/order_pref_bytes.h"
#include "support/fuse_drive.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
namespace commands = orvale_app_lib::commands;
namespace crate_references = orvale_app_lib::serato::crate_references;
namespace manifest = orvale_app_lib::serato::manifest;
using orvale_app_lib::serato::crate_file::SeratoCrate;
using orvale_test::DriveFormat;
using orvale_test::FuseDrive;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::EndsWith;

// A drive of the format, or this machine's temporary folder for nothing.
class Library {
 public:
  explicit Library(std::optional<DriveFormat> format)
      : drive_(format ? std::make_unique<FuseDrive>(*format) : nullptr) {
    std::filesystem::create_directories(music);
    std::filesystem::create_directories(serato);
  }

  std::string track(const std::string& relative) const {
    orvale_test::write_text(music / relative, "");
    return (music / relative).string();
  }
  commands::SyncRequest request(bool sort = false) const {
    return {music.string(), serato.string(), sort};
  }
  std::vector<std::string> crate(const std::string& file_name) const {
    auto read = SeratoCrate::read_from_file(serato / "Subcrates" / file_name);
    return read ? read->tracks : std::vector<std::string>{};
  }
  // The names the folder lists, spelled as the drive keeps them.
  static std::set<std::string> listing(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.insert(entry.path().filename().string());
    return names;
  }

 private:
  std::unique_ptr<FuseDrive> drive_;
  orvale_test::TempDir plain_;

 public:
  const fs::path top = drive_ ? drive_->root() : plain_.path();
  const fs::path music = top / "Music";
  const fs::path serato = top / "_Serato_";
};

// What the crate of a folder holds: each track the drive lists in the folder,
// then the crate's reference.
std::vector<::testing::Matcher<std::string>> crate_of(const fs::path& folder,
                                                      const std::string& reference) {
  std::vector<::testing::Matcher<std::string>> tracks;
  for (const auto& entry : fs::directory_iterator(folder))
    tracks.push_back(EndsWith((folder.filename() / entry.path().filename()).string()));
  tracks.push_back(EndsWith(reference));
  return tracks;
}

std::string name_of(const ::testing::TestParamInfo<std::optional<DriveFormat>>& info) {
  return info.param ? orvale_test::drive_format_name(*info.param) : "TemporaryFolder";
}

std::vector<std::optional<DriveFormat>> places() {
  std::vector<std::optional<DriveFormat>> out{std::nullopt};
  for (DriveFormat format : orvale_test::drive_formats()) out.emplace_back(format);
  return out;
}

class DriveLibrary : public ::testing::TestWithParam<std::optional<DriveFormat>> {
 protected:
  void SetUp() override {
    if (GetParam()) ORVALE_SKIP_WITHOUT_DRIVE(*GetParam());
  }
};

INSTANTIATE_TEST_SUITE_P(Drives, DriveLibrary, ::testing::ValuesIn(places()), name_of);

// The second sync backs up the crates it changes, and neworder.pref before it
// sorts it: a file system without Unix modes takes those copies too.
TEST_P(DriveLibrary, EverySyncGoesThrough) {
  Library lib(GetParam());
  lib.track("House/x.mp3");
  lib.track("Zouk/z.mp3");
  orvale_test::write_text(lib.serato / "neworder.pref", pref_bytes({"Zouk", "House"}));
  orvale_test::FakeAppHandle app;

  const auto first = commands::run_sync(app, lib.request(true));
  ASSERT_TRUE(first.ok()) << first.error().message;
  EXPECT_EQ(first->created, 2u);
  EXPECT_TRUE(first->crate_order_updated);
  EXPECT_EQ(orvale_test::read_text(lib.serato / "neworder.pref"), pref_bytes({"House", "Zouk"}));

  lib.track("House/y.mp3");
  orvale_test::write_text(lib.serato / "neworder.pref", pref_bytes({"Zouk", "House"}));
  const auto second = commands::run_sync(app, lib.request(true));
  ASSERT_TRUE(second.ok()) << second.error().message;
  EXPECT_EQ(second->updated, 1u);
  EXPECT_EQ(lib.crate("House.crate").size(), 2u);
  ASSERT_TRUE(second->backup_dir);
  EXPECT_EQ(SeratoCrate::read_from_file(fs::path(*second->backup_dir) / "Subcrates/House.crate")
                ->tracks.size(),
            1u);
  EXPECT_EQ(orvale_test::read_text(lib.serato / "neworder.pref"), pref_bytes({"House", "Zouk"}));

  const auto third = commands::run_sync(app, lib.request(true));
  ASSERT_TRUE(third.ok()) << third.error().message;
  EXPECT_EQ(third->unchanged, 2u);
}

// A folder and a file renamed only in letter case: the drives that ignore case
// find each under its new spelling, which is no clash.
TEST_P(DriveLibrary, RenameThatOnlyChangesLetterCase) {
  Library lib(GetParam());
  lib.track("Zouk/z.mp3");
  const std::string a = lib.track("a.mp3");
  orvale_test::FakeAppHandle first;
  ASSERT_TRUE(commands::run_sync(first, lib.request()).ok());
  auto refs = crate_references::load(lib.serato).value();
  refs.add("Zouk.crate", a);
  ASSERT_TRUE(crate_references::save(lib.serato, refs).ok());

  // The folder's crate holds what the drive lists there, then the reference,
  // and both state files know it by `spelling` alone.
  const auto expect_filed_under = [&lib](const std::string& spelling, const std::string& other) {
    SCOPED_TRACE(spelling);
    const std::string crate = spelling + ".crate";
    EXPECT_THAT(lib.crate(crate), ElementsAreArray(crate_of(lib.music / spelling, "A.mp3")));
    const auto managed = manifest::load(lib.serato)->managed_crates;
    EXPECT_TRUE(managed.contains(crate));
    EXPECT_FALSE(managed.contains(other + ".crate"));
    const auto followed = crate_references::load(lib.serato)->references;
    EXPECT_FALSE(followed.contains(other + ".crate"));
    EXPECT_THAT(followed.at(crate), ElementsAre(EndsWith("A.mp3")));
  };
  commands::ApplyCrateChangesRequest request{lib.request(), {}, {}};
  request.operations = {{(lib.music / "Zouk").string(), (lib.music / "ZOUK").string()},
                        {a, (lib.music / "A.mp3").string()}};
  orvale_test::FakeAppHandle app;
  const auto summary = commands::apply_crate_changes(app, request);
  ASSERT_TRUE(summary.ok()) << summary.error().message;

  EXPECT_EQ(Library::listing(lib.music), (std::set<std::string>{"A.mp3", "ZOUK"}));
  const auto subcrates = Library::listing(lib.serato / "Subcrates");
  EXPECT_TRUE(subcrates.contains("ZOUK.crate"));
  EXPECT_FALSE(subcrates.contains("Zouk.crate"));
  // fusefat loses what a folder it renames holds (the kernel's vfat keeps
  // it): the crate holds what the drive lists there, then the reference.
  const bool keeps_contents = GetParam() != DriveFormat::fat32;
  if (keeps_contents) {
    EXPECT_EQ(Library::listing(lib.music / "ZOUK"), std::set<std::string>{"z.mp3"});
  }
  expect_filed_under("ZOUK", "Zouk");

  // Back again, and a name that is truly taken still refuses.
  request.operations = {{(lib.music / "ZOUK").string(), (lib.music / "Zouk").string()}};
  const auto back = commands::apply_crate_changes(app, request);
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_EQ(Library::listing(lib.music), (std::set<std::string>{"A.mp3", "Zouk"}));
  if (keeps_contents) {
    EXPECT_EQ(Library::listing(lib.music / "Zouk"), std::set<std::string>{"z.mp3"});
  }
  EXPECT_EQ(Library::listing(lib.serato / "Subcrates"), std::set<std::string>{"Zouk.crate"});
  expect_filed_under("Zouk", "ZOUK");
  lib.track("House/h.mp3");
  request.operations = {{(lib.music / "House").string(), (lib.music / "Zouk").string()}};
  const auto taken = commands::apply_crate_changes(app, request);
  ASSERT_FALSE(taken.ok());
  EXPECT_THAT(taken.error().message, ::testing::HasSubstr("já existe algo em"));
}

// The trash where the duplicate finder sends a drive's files, and the Mac's
// and Windows' own folders, at the top of a drive that is the music folder.
TEST_P(DriveLibrary, DrivesOwnFoldersBecomeNoCrates) {
  Library lib(GetParam());
  lib.track("House/x.mp3");
  for (const char* name : {".Trash-0/files", ".Trashes/501", ".Spotlight-V100/Store-V2",
                           ".fseventsd", "System Volume Information", "$RECYCLE.BIN"})
    orvale_test::write_text(lib.music / name / "trashed.mp3", "");
  orvale_test::FakeAppHandle app;
  const auto synced = commands::run_sync(app, lib.request());
  ASSERT_TRUE(synced.ok()) << synced.error().message;
  EXPECT_EQ(Library::listing(lib.serato / "Subcrates"), (std::set<std::string>{"House.crate"}));
}

}  // namespace
