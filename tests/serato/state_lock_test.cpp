#include "serato/state_lock.h"

#include <gtest/gtest.h>

#include <chrono>

#include "error/cause_text.h"
#include "support/fault_drive.h"
#include "support/test_support.h"

namespace {

namespace serato = orvale_app_lib::serato;
using serato::LockUse;
using serato::StateLock;

serato::LockWait no_wait(int* busy = nullptr) {
  serato::LockWait wait;
  wait.bound = std::chrono::milliseconds(0);
  if (busy) wait.on_busy = [busy] { ++*busy; };
  return wait;
}

// Two holders of one folder, each with its own open of it, as two programs are.
TEST(StateLock, PreviewsShareAFolderAndAWriterHasItAlone) {
  struct Case {
    LockUse first;
    LockUse second;
    bool second_held;
  };
  const Case cases[] = {
      {LockUse::read, LockUse::read, true},
      {LockUse::read, LockUse::write, false},
      {LockUse::write, LockUse::read, false},
      {LockUse::write, LockUse::write, false},
  };
  for (const Case& c : cases) {
    orvale_test::TempDir serato_dir;
    {
      const auto first = StateLock::take(serato_dir.path(), c.first, no_wait());
      ASSERT_TRUE(first.ok());
      EXPECT_TRUE(first->held());
      int busy = 0;
      const auto second = StateLock::take(serato_dir.path(), c.second, no_wait(&busy));
      EXPECT_EQ(second.ok(), c.second_held);
      EXPECT_EQ(busy, c.second_held ? 0 : 1);
      if (!second.ok()) {
        EXPECT_EQ(second.error().message,
                  "Outra janela do Orvale está gravando na pasta do Serato '" +
                      serato_dir.path().string() +
                      "' e ainda não terminou. Tente de novo quando ela terminar; nada foi "
                      "alterado.");
      }
    }
    // Once the holders let go, the folder is free for anyone.
    const auto after = StateLock::take(serato_dir.path(), LockUse::write, no_wait());
    EXPECT_TRUE(after.ok() && after->held());
  }
}

TEST(StateLock, AFolderThatIsNotThereIsLeftToTheCommandsOwnChecks) {
  orvale_test::TempDir dir;
  orvale_test::write_text(dir / "file", "");
  for (const auto& path : {dir / "missing", dir / "file", dir / "file" / "below"}) {
    auto lock = StateLock::take(path, LockUse::write, no_wait());
    ASSERT_TRUE(lock.ok()) << path;
    EXPECT_FALSE(lock->held());
  }
}

// FUSE keeps the locks of a drive whose program takes none in the kernel, as
// exFAT's driver does: two holders meet there as on a disk. A folder that
// cannot be opened or looked at is an error, never a folder to skip.
TEST(StateLock, OnTheFaultDriveHoldersMeetAndAFailedLookIsAnError) {
  ORVALE_SKIP_WITHOUT_FAULT_DRIVE();
  orvale_test::FaultDrive drive;
  std::filesystem::create_directories(drive.backing() / "Serato");
  const auto serato_dir = drive.root() / "Serato";
  {
    const auto first = StateLock::take(serato_dir, LockUse::write, no_wait());
    ASSERT_TRUE(first.ok() && first->held());
    EXPECT_FALSE(StateLock::take(serato_dir, LockUse::read, no_wait()).ok());
  }
  using At = orvale_test::FaultDrive::At;
  for (const At at : {At::open, At::look_up}) {
    drive.fail({{at, "Serato", EIO}});
    const auto lock = StateLock::take(serato_dir, LockUse::write, no_wait());
    ASSERT_FALSE(lock.ok()) << static_cast<int>(at);
    EXPECT_EQ(lock.error().message, "Não foi possível abrir a pasta do Serato '" +
                                        serato_dir.string() +
                                        "': " + orvale_app_lib::errno_text(EIO));
  }
}

}  // namespace
