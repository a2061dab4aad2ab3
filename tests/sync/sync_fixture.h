#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "serato/crate_file.h"
#include "support/test_support.h"
#include "sync/engine.h"

// A music folder and a Serato folder side by side in one temporary folder.
struct SyncFixture {
  orvale_test::TempDir dir;
  std::filesystem::path music = dir / "Music";
  std::filesystem::path serato = dir / "_Serato_";

  SyncFixture() {
    std::filesystem::create_directories(music);
    std::filesystem::create_directories(serato);
  }

  // Creates an empty file below the music folder; answers its track path text.
  std::string track(const std::string& relative) const {
    orvale_test::write_text(music / relative, "");
    return (music / relative).string();
  }

  // The example library: a.mp3, House/x.mp3, House/Deep/y.mp3 and an empty folder.
  void example() const {
    track("a.mp3");
    track("House/x.mp3");
    track("House/Deep/y.mp3");
    std::filesystem::create_directories(music / "Empty");
  }

  orvale_app_lib::sync::engine::SyncOptions options(bool sort = true) const {
    return {music.string(), serato.string(), sort};
  }

  std::filesystem::path crate_path(const std::string& file_name) const {
    return serato / "Subcrates" / file_name;
  }

  void write_crate(const std::string& file_name, std::vector<std::string> tracks) const {
    std::filesystem::create_directories(serato / "Subcrates");
    orvale_app_lib::serato::crate_file::SeratoCrate crate;
    crate.tracks = std::move(tracks);
    (void)crate.write_to_file(crate_path(file_name));
  }

  const orvale_app_lib::sync::engine::CrateChange* change(
      const orvale_app_lib::sync::engine::SyncPlan& plan, const std::string& file_name) const {
    for (const auto& c : plan.changes)
      if (c.file_name == file_name) return &c;
    return nullptr;
  }
};
