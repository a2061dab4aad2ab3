// A drive that refuses one crate's file name costs the sync that crate only;
// a fault of the whole drive or of its Subcrates folder still stops it.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "commands/sync_commands.h"
#include "error/app_error.h"
#include "serato/crate_file.h"
#include "serato/manifest.h"
#include "support/fuse_drive.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
namespace commands = orvale_app_lib::commands;
namespace manifest = orvale_app_lib::serato::manifest;
using orvale_app_lib::AppError;
using orvale_app_lib::serato::crate_file::SeratoCrate;
using orvale_test::DriveFormat;
using orvale_test::FuseDrive;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The exact reason the two long-name cases expect in skipped_crates (compared at the reason
// check); kBadCharacters plays the same part for the forbidden-character cases.
const std::string kTooLong =
    "O nome do arquivo da playlist é longo demais para o sistema de arquivos.";
const std::string kBadCharacters =
    "O nome do arquivo da playlist tem caracteres que o sistema de arquivos da unidade não "
    "aceita.";

// Sets or clears the immutable flag, which refuses every new name in a
// folder even to root (EPERM).
void set_immutable(const fs::path& folder, bool on) {
  // O_DIRECTORY makes open fail unless the path is a folder; the descriptor exists only for the
  // two ioctl calls.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  int flags = 0;
  // The current flags are read first, so only the immutable bit changes and every other flag is
  // written back as it was.
  ASSERT_EQ(::ioctl(fd, FS_IOC_GETFLAGS, &flags), 0);
  flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  // Setting this flag needs the CAP_LINUX_IMMUTABLE capability, so strerror shows why the call was
  // refused.
  ASSERT_EQ(::ioctl(fd, FS_IOC_SETFLAGS, &flags), 0) << std::strerror(errno);
  ::close(fd);
}

// The music folder on this machine, where any name is a folder name; the
// Serato folder on the drive, or on this machine without one.
struct Library {
  // Declared before music and serato, so it is constructed before their initialisers use it; the
  // same declaration order lets serato read drive.
  orvale_test::TempDir local;
  // Stays null when the case has no drive format; serato then lives in local.
  std::unique_ptr<FuseDrive> drive;
  fs::path music = local / "Music";
  fs::path serato;

  Library(std::optional<DriveFormat> format, const std::string& options)
      : drive(format ? std::make_unique<FuseDrive>(*format, options) : nullptr),
        serato((drive ? drive->root() : local.path()) / "_Serato_") {
    // Only _Serato_ is made; the spoil functions create Subcrates themselves when they need it.
    fs::create_directories(serato);
  }
  // Writes an empty track and returns its absolute path, the form compared with a crate's track
  // list.
  std::string track(const std::string& relative) const {
    orvale_test::write_text(music / relative, "");
    return (music / relative).string();
  }
  std::vector<std::string> crate(const std::string& name) const {
    auto read = SeratoCrate::read_from_file(serato / "Subcrates" / name);
    // An unreadable crate becomes the one entry "(unreadable)", so an ElementsAre match fails with
    // a visible message instead of dereferencing nothing.
    return read ? read->tracks : std::vector<std::string>{{"(unreadable)"}};
  }
};

struct Case {
  const char* what;
  std::optional<DriveFormat> format;
  std::string mount_options;
  // The folder (below the music folder) the drive must refuse, and its crate.
  std::string folder;
  // Nested folders join with "%%": outer/inner gives outer%%inner.crate.
  std::string crate;
  // The skip's reason, or nothing when the run must stop.
  std::optional<std::string> reason;
  // Spoils the drive before the sync; answers what spoils it back.
  std::function<std::function<void()>(const Library&)> spoil;
  // The run's error when it stops.
  int stops_with = 0;
};

TEST(RefusedCrateName, SkipsThatCrateOnlyWhileDriveFaultsStopTheSync) {
  // The two 150-character names each fit as a folder name, but outer%%inner.crate is 150 + 2 + 150
  // + 6 = 308 units long, past the 255 limit.
  const std::string outer(150, 'o'), inner(150, 'i');
  const Case cases[] = {
      {"NTFS with Windows names: a character Windows forbids", DriveFormat::ntfs, "windows_names",
       "Pipe|Line", "Pipe|Line.crate", kBadCharacters, nullptr},
      {"FAT32: a character Windows forbids", DriveFormat::fat32, "", "Pipe|Line", "Pipe|Line.crate",
       kBadCharacters, nullptr},
      {"exFAT: a character Windows forbids", DriveFormat::exfat, "", "Pipe|Line", "Pipe|Line.crate",
       kBadCharacters, nullptr},
      {"FAT32: a name past 255 UTF-16 units", DriveFormat::fat32, "", outer + "/" + inner,
       outer + "%%" + inner + ".crate", kTooLong, nullptr},
      {"exFAT: a name past 255 UTF-16 units", DriveFormat::exfat, "", outer + "/" + inner,
       outer + "%%" + inner + ".crate", kTooLong, nullptr},
      {"a full drive stops", DriveFormat::exfat, "", "Pipe", "Pipe.crate", std::nullopt,
       [](const Library& lib) -> std::function<void()> {
         // Not one cluster left for a crate file.
         fs::create_directories(lib.serato / "Subcrates");
         const int fd =
             ::open((lib.drive->root() / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
         // The block size shrinks 65536, 8192, 1024, 128, 16, 2; each size is written until write
         // fails, and 2/8 = 0 ends the loop.
         const std::string block(64 * 1024, 'x');
         for (std::size_t size = block.size(); size > 0; size /= 8)
           while (::write(fd, block.data(), size) > 0) {
           }
         ::close(fd);
         // There is nothing to undo; the drive goes with the Library.
         return nullptr;
       },
       ENOSPC},
      {"a Subcrates folder that takes no new file stops", std::nullopt, "", "Pipe", "Pipe.crate",
       std::nullopt,
       [](const Library& lib) -> std::function<void()> {
         const fs::path subcrates = lib.serato / "Subcrates";
         fs::create_directories(subcrates);
         set_immutable(subcrates, true);
         // Clears the flag again, so the folder takes new names once the sync has run.
         return [subcrates] { set_immutable(subcrates, false); };
       },
       EPERM},
  };
  for (DriveFormat format : orvale_test::drive_formats()) ORVALE_SKIP_WITHOUT_DRIVE(format);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh Library per case, so no files or flags carry over.
    Library lib(c.format, c.mount_options);
    // Abba and Zouk are control crates that must be written whatever happens to the refused one.
    const std::string a = lib.track("Abba/a.mp3");
    lib.track(c.folder + "/x.mp3");
    const std::string z = lib.track("Zouk/z.mp3");
    std::function<void()> restore;
    if (c.spoil) restore = c.spoil(lib);

    orvale_test::FakeAppHandle app;
    const auto summary = commands::run_sync(app, {lib.music.string(), lib.serato.string(), false});
    // Called before any assert, so an ASSERT that returns early cannot leave the folder immutable.
    if (restore) restore();

    if (!c.reason) {
      ASSERT_FALSE(summary.ok()) << "the sync went on";
      // A stop must carry the same message AppError builds for the case's errno.
      EXPECT_EQ(summary.error().message, AppError::from_errno(c.stops_with).message);
      EXPECT_FALSE(manifest::load(lib.serato)->managed_crates.contains("Abba.crate"))
          << "no state saved";
      continue;
    }
    // ADD_FAILURE with continue, rather than an ASSERT, lets the remaining cases still run.
    if (!summary.ok()) {
      ADD_FAILURE() << "the sync stopped: " << summary.error().message;
      continue;
    }
    ASSERT_EQ(summary->skipped_crates.size(), 1u);
    EXPECT_EQ(summary->skipped_crates[0].file_name, c.crate);
    EXPECT_EQ(summary->skipped_crates[0].reason, *c.reason);
    // A flat folder leaves Abba and Zouk, so 2; outer/inner also creates outer's own crate, so 3.
    EXPECT_EQ(summary->created, c.folder.find('/') == std::string::npos ? 2u : 3u)
        << "the others, a nested one's parent among them";
    EXPECT_THAT(lib.crate("Abba.crate"), ElementsAre(a));
    EXPECT_THAT(lib.crate("Zouk.crate"), ElementsAre(z)) << "a crate after it is written";
    const auto managed = manifest::load(lib.serato)->managed_crates;
    EXPECT_TRUE(managed.contains("Zouk.crate"));
    EXPECT_FALSE(managed.contains(c.crate));
    // Every file left in Subcrates must be a managed crate, so no partial file of the refused
    // crate remains.
    for (const auto& entry : fs::directory_iterator(lib.serato / "Subcrates"))
      EXPECT_TRUE(managed.contains(entry.path().filename().string()))
          << entry.path().filename() << ": nothing of the refused crate is left";
  }
}

}  // namespace
