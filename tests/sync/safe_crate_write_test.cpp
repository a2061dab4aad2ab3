// A crate written on a drive that makes the temporary file and then refuses
// its create, as a driver that cannot hold the name may: the crate is
// written through a short name and nothing of the first try stays.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>

#include "commands/sync_commands.h"
#include "serato/crate_file.h"
#include "support/fault_drive.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
namespace commands = orvale_app_lib::commands;
using orvale_app_lib::serato::crate_file::SeratoCrate;
using orvale_test::FaultDrive;
using At = FaultDrive::At;
using ::testing::ElementsAre;

TEST(SafeCrateWrite, WhatARefusedCreateMadeIsGoneOnceTheCrateIsWritten) {
  ORVALE_SKIP_WITHOUT_FAULT_DRIVE();
  for (const int refusal : {EACCES, EPERM}) {
    SCOPED_TRACE(refusal);
    orvale_test::TempDir local;
    const fs::path music = local / "Music";
    orvale_test::write_text(music / "House/x.mp3", "");
    FaultDrive drive;
    const fs::path serato = drive.root() / "_Serato_";
    fs::create_directories(serato / "Subcrates");
    drive.fail({{At::create_lie, "_Serato_/Subcrates/.*", refusal, 1}});

    orvale_test::FakeAppHandle app;
    const auto summary = commands::run_sync(app, {music.string(), serato.string(), false});
    ASSERT_TRUE(summary.ok()) << summary.error().message;
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(drive.backing() / "_Serato_/Subcrates"))
      names.insert(entry.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>{"House.crate"});
    EXPECT_THAT(SeratoCrate::read_from_file(serato / "Subcrates/House.crate")->tracks,
                ElementsAre((music / "House/x.mp3").string()));
  }
}

}  // namespace
