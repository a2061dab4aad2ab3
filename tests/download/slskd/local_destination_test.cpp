#include "download/slskd/local_destination.h"

#include <gtest/gtest.h>

namespace sl = orvale_app_lib::download::slskd;

// slskd stores a download under the name of the peer's folder that holds it;
// a root of the peer's share is no such folder.
TEST(LocalDestination, IsTheParentFolderOfThePeersNameAsSlskdTakesIt) {
  struct Case {
    std::string remote;
    std::optional<std::pair<std::string, std::string>> where;  // folder, name
  };
  using P = std::pair<std::string, std::string>;
  const Case cases[] = {
      {R"(@@lossless\Music\Maré Alta\Costa Azul\01 - Noite.flac)",
       P{"Costa Azul", "01 - Noite.flac"}},
      {"Music/Album/Song.mp3", P{"Album", "Song.mp3"}},
      {R"(Music\\Album\\Song.mp3)", P{"Album", "Song.mp3"}},
      {R"(C:\Music\Song.mp3)", P{"Music", "Song.mp3"}},
      {R"(C:\Song.mp3)", P{"", "Song.mp3"}},
      {R"(@@abcde\Song.mp3)", P{"", "Song.mp3"}},
      // Fewer than five letters after "@@" are a folder like any other.
      {R"(@@mp3s\Song.mp3)", P{"@@mp3s", "Song.mp3"}},
      {"Song.mp3", P{"", "Song.mp3"}},
      {std::string("Al\0bum\\So\0ng.mp3", 16), P{"Al_bum", "So_ng.mp3"}},
      {R"(@@x\..\victim.mp3)", std::nullopt},
      {R"(Music\.\Song.mp3)", std::nullopt},
      {R"(Music\..)", std::nullopt},
      {R"(Music\Album\)", std::nullopt},
      {"", std::nullopt},
      {"@@abcdef", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remote);
    const auto where = sl::local_destination(c.remote);
    ASSERT_EQ(where.has_value(), c.where.has_value());
    if (!where) continue;
    EXPECT_EQ(where->folder, c.where->first);
    EXPECT_EQ(where->name, c.where->second);
  }
}
