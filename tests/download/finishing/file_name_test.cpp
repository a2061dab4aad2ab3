#include "download/finishing/file_name.h"

#include <gtest/gtest.h>

#include "download/finishing/destination.h"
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

TEST(SanitizeFileName, TouchesOnlyTheNineCharacters) {
  EXPECT_EQ(dl::sanitize_file_name("/\\:*?\"<>|"), "_________");
  const std::string untouched = ".hidden\x01\ttab ção 日本 #%&";
  EXPECT_EQ(dl::sanitize_file_name(untouched), untouched);
}

TEST(UniqueDestinationPath, TakesTheFirstFreeNumber) {
  TempDir dir;
  EXPECT_EQ(dl::unique_destination_path(dir.path(), "Banda - Faixa.mp3"),
            dir / "Banda - Faixa.mp3");
  orvale_test::write_text(dir / "Banda - Faixa.mp3", "");
  orvale_test::write_text(dir / "Banda - Faixa (2).mp3", "");
  EXPECT_EQ(dl::unique_destination_path(dir.path(), "Banda - Faixa.mp3"),
            dir / "Banda - Faixa (3).mp3");
  // A folder under the name takes it too; a dangling link leaves it free.
  std::filesystem::create_directory(dir / "Pasta.mp3");
  EXPECT_EQ(dl::unique_destination_path(dir.path(), "Pasta.mp3"), dir / "Pasta (2).mp3");
  std::filesystem::create_symlink(dir / "nowhere", dir / "Link.mp3");
  EXPECT_EQ(dl::unique_destination_path(dir.path(), "Link.mp3"), dir / "Link.mp3");
}

TEST(TemporaryPath, IsTheFinalStemWithPartMp3) {
  EXPECT_EQ(dl::temporary_path_for("/m/Banda - Faixa (3).mp3"), "/m/Banda - Faixa (3).part.mp3");
}

}  // namespace
