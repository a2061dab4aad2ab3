#include "download/finishing/file_name.h"

#include <gtest/gtest.h>

#include "download/finishing/destination.h"
#include "fs/file_io.h"
#include "support/test_support.h"

namespace dl = orvale_app_lib::download;
using orvale_test::TempDir;

namespace {

TEST(BuildFileName, ArtistDashTitleWithForbiddenCharactersReplaced) {
  struct Case {
    std::optional<std::string> artist;
    std::string title;
    std::string expected;
  } cases[] = {
      {std::nullopt, "Faixa", "Artista desconhecido - Faixa.mp3"},
      {" \t ", "Faixa", "Artista desconhecido - Faixa.mp3"},
      {"  Banda  ", "Faixa", "Banda - Faixa.mp3"},
      // Unicode blanks (ideographic space, no-break space) count as blanks too.
      {"\u3000Banda\u00A0", "Faixa\u2003", "Banda - Faixa.mp3"},
      {"\u00A0", "Faixa", "Artista desconhecido - Faixa.mp3"},
      {"Banda", "Ao Vivo: Parte 1/2?", "Banda - Ao Vivo_ Parte 1_2_.mp3"},
      {"Banda", "", "Banda -.mp3"},
      {"AC/DC", "Back\\In <Black> \"Live\" *|", "AC_DC - Back_In _Black_ _Live_ __.mp3"},
      // The title is not trimmed inside the name, only the whole is.
      {"Banda", "  Faixa  Longa", "Banda -   Faixa  Longa.mp3"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dl::build_file_name(c.artist, c.title), c.expected) << c.title;
}

TEST(SanitizeFileName, ReplacesTheNineCharactersAndDropsControls) {
  EXPECT_EQ(dl::sanitize_file_name("/\\:*?\"<>|"), "_________");
  const std::string untouched = ".hidden ção 日本 #%& \u00A0\u2028";
  EXPECT_EQ(dl::sanitize_file_name(untouched), untouched);
  // Line breaks and tabs part words; escape sequences, DEL, NUL and the C1
  // controls go.
  EXPECT_EQ(dl::sanitize_file_name(std::string("\x01\x1b[31mRed\x7f\ttab\nnova linha\r\n") + '\0' +
                                   "\u0085x\u009b"),
            "[31mRed tab nova linha   x");
}

TEST(BuildFileName, NeverHiddenNorControlled) {
  struct Case {
    std::optional<std::string> artist;
    std::string title;
    std::string expected;
  } cases[] = {
      {"Banda", "\x01\x1b[31mRed\x7f\ttab\nnova linha", "Banda - [31mRed tab nova linha.mp3"},
      {".38 Special", "Faixa", "38 Special - Faixa.mp3"},
      {" . .Banda", "Faixa", "Banda - Faixa.mp3"},
      {"...", "", "-.mp3"},
      {"\n", "Faixa", "Artista desconhecido - Faixa.mp3"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dl::build_file_name(c.artist, c.title), c.expected) << c.title;
}

// The temporary name, numbered or not, fits in a file name; a cut never
// splits a character.
TEST(BuildFileName, LeavesRoomForTheTemporaryName) {
  TempDir dir;
  const std::string exact(255 - std::string(" - .mp3").size() - 5, 'a');  // 255 bytes in all
  const std::string titles[] = {
      exact, std::string(300, 'b'), std::string(236, 'x') + "日本語",  // the cut falls inside 日
      std::string(230, 'z') + std::string(20, ' ') + "fim"};           // …or among blanks
  for (const std::string& title : titles) {
    const std::string name = dl::build_file_name("Banda", title);
    EXPECT_NE(name.substr(name.size() - 5), " .mp3");
    const auto final_path = dir / name;
    EXPECT_LE(dl::temporary_path_for(final_path).filename().string().size(), 255u);
    EXPECT_TRUE(orvale_app_lib::fs::is_valid_utf8(name)) << name;
    EXPECT_EQ(name.substr(0, 8), "Banda - ");
    orvale_test::write_text(dl::temporary_path_for(final_path), "written");
    for (int n = 0; n < 12; ++n) {
      const auto next = *dl::unique_destination_path(dir.path(), name);
      const auto temporary = dl::temporary_path_for(next);
      ASSERT_LE(temporary.filename().string().size(), 255u) << temporary;
      orvale_test::write_text(next, "taken");
    }
  }
}

// A long name is cut between user-perceived characters: an emoji sequence, a
// flag or a letter with its accents is kept whole or left out whole.
TEST(BuildFileName, CutsBetweenWholeCharacters) {
  const std::string clusters[] = {
      "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466",  // family, joined
      "\U0001F1E7\U0001F1F7",                                        // a flag
      "a\u0301\u0323\u0302\u0308\u0327\u0303",                       // a stack of accents
      "\U0001F44B\U0001F3FD",                                        // a hand with its tone
  };
  for (const std::string& cluster : clusters) {
    for (std::size_t lead = 100; lead < 100 + cluster.size(); ++lead) {
      std::string title(lead, 'x');
      for (int i = 0; i < 40; ++i) title += cluster;
      const std::string name = dl::build_file_name("Banda", title);
      SCOPED_TRACE(name);
      ASSERT_EQ(name.rfind("Banda - " + std::string(lead, 'x'), 0), 0u);
      std::string kept = name.substr(8 + lead, name.size() - 8 - lead - 4);
      ASSERT_FALSE(kept.empty());
      ASSERT_EQ(kept.size() % cluster.size(), 0u);
      for (std::size_t at = 0; at < kept.size(); at += cluster.size())
        EXPECT_EQ(kept.substr(at, cluster.size()), cluster);
    }
  }
}

// A name too long keeps a part of both artist and title, numbered or not.
TEST(BuildFileName, ShortensArtistAndTitleBothWhenTooLong) {
  std::string e300, ja200;
  for (int i = 0; i < 300; ++i) e300 += "é";
  for (int i = 0; i < 200; ++i) ja200 += "日";
  struct Case {
    std::string artist;
    std::string title;
    std::string kept_artist;  // the name starts with it…
    std::string kept_title;   // …and its title part with this
  } cases[] = {
      {e300, "Colisao", "éééé", " - Colisao"},
      {"Banda", e300, "Banda", " - éééé"},
      {e300, e300, "éééé", " - éééé"},
      {ja200, "Faixa " + e300, "日日日", " - Faixa éé"},
      {std::string(10, 'a') + std::string(200, ' ') + ja200, "Colisao", "aaaaaaaaaa", " - Colisao"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const std::string name = dl::build_file_name(c.artist, c.title);
    SCOPED_TRACE(name);
    EXPECT_TRUE(orvale_app_lib::fs::is_valid_utf8(name));
    EXPECT_EQ(name.rfind(c.kept_artist, 0), 0u);
    const std::size_t dash = name.find(" - ");
    ASSERT_NE(dash, std::string::npos);
    EXPECT_GE(dash, c.kept_artist.size());
    EXPECT_EQ(name.substr(dash, c.kept_title.size()), c.kept_title);
    // Written, and again under numbers: each keeps its title's start.
    for (int n = 1; n <= 3; ++n) {
      const auto next = *dl::unique_destination_path(dir.path(), name);
      ASSERT_LE(dl::temporary_path_for(next).filename().string().size(), 255u);
      const std::string numbered = next.filename().string();
      EXPECT_NE(numbered.find(c.kept_title), std::string::npos) << numbered;
      orvale_test::write_text(next, "taken");
    }
  }
}

TEST(UniqueDestinationPath, TakesTheFirstFreeNumber) {
  TempDir dir;
  EXPECT_EQ(*dl::unique_destination_path(dir.path(), "Banda - Faixa.mp3"),
            dir / "Banda - Faixa.mp3");
  orvale_test::write_text(dir / "Banda - Faixa.mp3", "");
  orvale_test::write_text(dir / "Banda - Faixa (2).mp3", "");
  EXPECT_EQ(*dl::unique_destination_path(dir.path(), "Banda - Faixa.mp3"),
            dir / "Banda - Faixa (3).mp3");
  // A folder under the name takes it too; a dangling link leaves it free.
  std::filesystem::create_directory(dir / "Pasta.mp3");
  EXPECT_EQ(*dl::unique_destination_path(dir.path(), "Pasta.mp3"), dir / "Pasta (2).mp3");
  std::filesystem::create_symlink(dir / "nowhere", dir / "Link.mp3");
  EXPECT_EQ(*dl::unique_destination_path(dir.path(), "Link.mp3"), dir / "Link.mp3");
}

TEST(TemporaryPath, IsTheFinalStemWithPartMp3) {
  EXPECT_EQ(dl::temporary_path_for("/m/Banda - Faixa (3).mp3"), "/m/Banda - Faixa (3).part.mp3");
}

}  // namespace
