// Two folders whose crates would be one file: "A%%B" beside "A/B", and two
// folders whose names differ only in letter case, which Serato reads as one
// file. The later folder's crate is skipped with both folders named, the
// earlier one's is written once, and a sync with nothing changed writes nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "commands/sync_commands.h"
#include "serato/crate_file.h"
#include "serato/manifest.h"
#include "support/fuse_drive.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
namespace commands = orvale_app_lib::commands;
namespace manifest = orvale_app_lib::serato::manifest;
using orvale_app_lib::serato::crate_file::SeratoCrate;
using orvale_test::DriveFormat;
using orvale_test::FuseDrive;
using ::testing::ElementsAre;

// Lists only the direct entries of a folder, so the comparison sees exactly what sits in
// Subcrates. Being a set, the result ignores order.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

TEST(SharedCrateFile, TheLaterFolderIsSkippedWithBothNamedAndANoOpSyncStaysOne) {
  // Both reasons are spliced between the two quoted folder paths and the closing sentence to build
  // the exact skip message expected below.
  const std::string same = "' dão o mesmo arquivo de playlist, 'A%%B.crate'; ";
  const std::string by_case =
      "' dão arquivos de playlist cujos nomes só diferem em maiúsculas e minúsculas, "
      "'Techno%%Peak.crate' e 'Techno%%peak.crate', que o Serato lê como um só arquivo; ";
  struct Case {
    const char* what;
    std::optional<DriveFormat> serato_on;
    std::string first, later;      // the two folders, in the order the sync meets them
    std::string file, later_file;  // the crate file written, and the one skipped
    std::string why;
  };
  // Nested folders map to a file name by joining their parts with %%. So "A/B" gives "A%%B.crate",
  // the same name as folder "A%%B". "Techno/Peak" and "Techno/peak" give names that differ only in
  // letter case.
  const Case cases[] = {
      {"A%%B beside A/B", std::nullopt, "A/B", "A%%B", "A%%B.crate", "A%%B.crate", same},
      {"A%%B beside A/B, Serato on exFAT", DriveFormat::exfat, "A/B", "A%%B", "A%%B.crate",
       "A%%B.crate", same},
      {"letter case only", std::nullopt, "Techno/Peak", "Techno/peak", "Techno%%Peak.crate",
       "Techno%%peak.crate", by_case},
      {"letter case only, Serato on exFAT", DriveFormat::exfat, "Techno/Peak", "Techno/peak",
       "Techno%%Peak.crate", "Techno%%peak.crate", by_case},
  };
  // This skip comes before the loop, so without an exFAT drive even the local-only cases do not
  // run.
  ORVALE_SKIP_WITHOUT_DRIVE(DriveFormat::exfat);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    orvale_test::TempDir local;
    // With no format given, no drive is made and Serato lives in the temp dir. The drive is owned
    // here, so it stays up for this iteration only.
    const auto drive = c.serato_on ? std::make_unique<FuseDrive>(*c.serato_on) : nullptr;
    const fs::path music = local / "Music";
    const fs::path serato = (drive ? drive->root() : local.path()) / "_Serato_";
    fs::create_directories(serato);
    orvale_test::write_text(music / c.first / "1.mp3", "");
    orvale_test::write_text(music / c.later / "2.mp3", "");
    const std::string track = (music / c.first / "1.mp3").string();
    // Takes the top folder: "A/B" gives "A", and "Techno/Peak" gives "Techno". Every case has
    // exactly one slash.
    const std::string parent = c.first.substr(0, c.first.find('/'));
    const orvale_app_lib::sync::engine::SkippedCrate skipped{
        c.later_file, "As pastas '" + (music / c.first).string() + "' e '" +
                          (music / c.later).string() + c.why +
                          "a playlist da segunda não foi sincronizada."};

    orvale_test::FakeAppHandle app;
    const auto first = commands::run_sync(app, {music.string(), serato.string(), true});
    ASSERT_TRUE(first.ok()) << first.error().message;
    // For "A/B" the two crates are "A%%B.crate" and "A.crate". The skipped folder adds no crate.
    EXPECT_EQ(first->created, 2u) << "the two folders' crate once, and their parent's";
    EXPECT_THAT(first->skipped_crates, ElementsAre(skipped));
    // This count is checked again after the no-op runs to prove they emit nothing.
    EXPECT_EQ(app.events().size(), 2u) << "one crate file written once";
    const fs::path subcrates = serato / "Subcrates";
    EXPECT_EQ(names_in(subcrates), (std::set<std::string>{c.file, parent + ".crate"}));
    EXPECT_THAT(SeratoCrate::read_from_file(subcrates / c.file)->tracks, ElementsAre(track));
    const auto managed = manifest::load(serato)->managed_crates;
    EXPECT_EQ(managed.size(), 2u);
    // Source paths are stored as parts: "A/B" gives {"A","B"}. The substr step assumes a two-level
    // path.
    EXPECT_EQ(managed.at(c.file).source_path,
              (std::vector<std::string>{parent, c.first.substr(parent.size() + 1)}));
    const auto written = fs::last_write_time(subcrates / c.file);

    // It runs twice, so whatever the first no-op run saves cannot make the second one see a
    // change. The skip must also be reported on each run.
    for (int run = 0; run < 2; ++run) {
      const auto again = commands::run_sync(app, {music.string(), serato.string(), true});
      ASSERT_TRUE(again.ok()) << again.error().message;
      // Only the two written crates count as unchanged. The skipped one is in no counter.
      EXPECT_EQ(again->created + again->updated + again->removed + again->adopted, 0u);
      EXPECT_EQ(again->unchanged, 2u);
      // A run that changes nothing makes no backup.
      EXPECT_EQ(again->backup_dir, std::nullopt);
      EXPECT_THAT(again->skipped_crates, ElementsAre(skipped));
    }
    EXPECT_EQ(app.events().size(), 2u) << "no crate written again";
    // The unchanged timestamp shows the file was not rewritten, not merely rewritten with the same
    // bytes.
    EXPECT_EQ(fs::last_write_time(subcrates / c.file), written);
    EXPECT_THAT(SeratoCrate::read_from_file(subcrates / c.file)->tracks, ElementsAre(track));
  }
}

}  // namespace
