#include "sync/reorganize.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "serato/crate_references.h"
#include "sync_fixture.h"

namespace {

namespace fs = std::filesystem;
namespace reorganize = orvale_app_lib::sync::reorganize;
namespace crate_references = orvale_app_lib::serato::crate_references;
using reorganize::CrateFileOperation;
using ::testing::ElementsAre;

struct ReorganizeFixture : SyncFixture {
  std::string m = music.string();

  orvale_app_lib::Result<void> apply(const std::vector<CrateFileOperation>& operations) const {
    return reorganize::apply_reorganization(m, serato.string(), operations);
  }
};

TEST(Reorganize, RefusedOperationsMoveNothing) {
  ReorganizeFixture f;
  f.track("a.mp3");
  f.track("House/x.mp3");
  orvale_test::write_text(f.dir / "outside.mp3", "");
  fs::create_directories(f.dir / "Music2");
  const std::string first_from = f.m + "/a.mp3";
  const CrateFileOperation fine{first_from, f.m + "/b.mp3"};

  struct Case {
    CrateFileOperation op;
    std::string message;
  };
  const std::string out = "' está fora da pasta de músicas configurada.";
  const Case cases[] = {
      {{f.m + "/House/x.mp3", f.dir.path().string() + "/outside2.mp3"},
       "Caminho inválido: '" + f.dir.path().string() + "/outside2.mp3" + out},
      {{f.m + "/House/x.mp3", f.m + "/House/../../outside2.mp3"},
       "Caminho inválido: '" + f.m + "/House/../../outside2.mp3" + out},
      {{f.m + "/../outside.mp3", f.m + "/y.mp3"},
       "Caminho inválido: '" + f.m + "/../outside.mp3" + out},
      {{f.m + "/House/x.mp3", f.dir.path().string() + "/Music2/x.mp3"},
       "Caminho inválido: '" + f.dir.path().string() + "/Music2/x.mp3" + out},
      {{"Music/House/x.mp3", f.m + "/y.mp3"},
       "Caminho inválido: 'Music/House/x.mp3' não é absoluto."},
      {{f.m + "/House/none.mp3", f.m + "/y.mp3"},
       "'" + f.m + "/House/none.mp3' não existe mais — recarregue a árvore antes de aplicar."},
      // Only the first operation would create this source: validation sees the disk as it was.
      {{f.m + "/b.mp3", f.m + "/c.mp3"},
       "'" + f.m + "/b.mp3' não existe mais — recarregue a árvore antes de aplicar."},
      {{f.m + "/House/x.mp3", f.m + "/House/../b.mp3"},
       "Mais de uma mudança pendente aponta para o mesmo destino: '" + f.m + "/House/../b.mp3'."},
  };
  for (const auto& c : cases) {
    const auto result = f.apply({fine, c.op});
    ASSERT_FALSE(result.ok()) << c.message;
    EXPECT_EQ(result.error().message, c.message);
    EXPECT_TRUE(fs::exists(first_from));
    EXPECT_FALSE(fs::exists(f.music / "b.mp3"));
  }
  EXPECT_EQ(reorganize::apply_reorganization((f.dir / "nothing").string(), f.serato.string(), {})
                .error()
                .message,
            "Não foi possível acessar a pasta de músicas configurada.");
}

TEST(Reorganize, FailureAfterSomeMovesSaysHowManyAndKeepsThem) {
  ReorganizeFixture f;
  const std::string a = f.track("a.mp3");
  f.track("b.mp3");
  f.track("c.mp3");
  f.track("taken.mp3");
  auto refs = crate_references::load(f.serato).value();
  refs.add("X.crate", a);
  ASSERT_TRUE(crate_references::save(f.serato, refs).ok());
  const std::string saved = orvale_test::read_text(crate_references::references_path(f.serato));

  const auto result = f.apply({{f.m + "/a.mp3", f.m + "/New/a.mp3"},
                               {f.m + "/b.mp3", f.m + "/./b2.mp3"},
                               {f.m + "/c.mp3", f.m + "/taken.mp3"}});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message,
            "Não foi possível aplicar todas as mudanças: já existe algo em '" + f.m +
                "/taken.mp3'. 2 de 3 mudanças já tinham sido aplicadas antes deste erro.");
  EXPECT_TRUE(fs::exists(f.music / "New/a.mp3"));
  EXPECT_TRUE(fs::exists(f.music / "b2.mp3"));
  EXPECT_TRUE(fs::exists(f.music / "c.mp3"));
  EXPECT_EQ(orvale_test::read_text(crate_references::references_path(f.serato)), saved);
}

TEST(Reorganize, MoveNeverReplacesAnEntryAtItsDestination) {
  // A link to nothing reads as absent through the link, yet a plain rename would replace it.
  ReorganizeFixture f;
  f.track("a.mp3");
  fs::create_symlink(f.dir / "gone.mp3", f.music / "link.mp3");
  const auto result = f.apply({{f.m + "/a.mp3", f.m + "/link.mp3"}});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message,
            "Não foi possível aplicar todas as mudanças: já existe algo em '" + f.m +
                "/link.mp3'. 0 de 1 mudanças já tinham sido aplicadas antes deste erro.");
  EXPECT_TRUE(fs::exists(f.music / "a.mp3"));
  EXPECT_TRUE(fs::is_symlink(f.music / "link.mp3"));
}

TEST(Reorganize, FailedRenameCarriesTheSystemText) {
  ReorganizeFixture f;
  f.track("House/x.mp3");
  const auto result = f.apply({{f.m + "/House", f.m + "/House/Inner/House"}});
  ASSERT_FALSE(result.ok());
  EXPECT_THAT(result.error().message,
              ::testing::MatchesRegex("Falha ao mover '" + f.m + "/House' para '" + f.m +
                                      "/House/Inner/House': .+\\. 0 de 1 mudanças já tinham sido "
                                      "aplicadas antes deste erro\\."));
  EXPECT_TRUE(fs::exists(f.music / "House/x.mp3"));
}

TEST(Reorganize, CrateReferencesFollowFileAndFolderMoves) {
  ReorganizeFixture f;
  const std::string x = f.track("House/x.mp3");
  f.track("House/Deep/y.mp3");
  const std::string e = f.track("Other/e.mp3");
  auto refs = crate_references::load(f.serato).value();
  refs.add("House.crate", e);
  refs.add("House%%Deep.crate", e);
  refs.add("Techno.crate", e);
  refs.add("Techno.crate", x);
  ASSERT_TRUE(crate_references::save(f.serato, refs).ok());

  ASSERT_TRUE(f.apply({{f.m + "/Other/e.mp3", f.m + "/Other/e2.mp3"},
                       {f.m + "/House", f.m + "/Club/House"}})
                  .ok());
  const std::string e2 = f.m + "/Other/e2.mp3";
  const auto after = crate_references::load(f.serato).value().references;
  EXPECT_THAT(after.at("Club%%House.crate"), ElementsAre(e2));
  EXPECT_THAT(after.at("Club%%House%%Deep.crate"), ElementsAre(e2));
  // Paths inside a moved folder stay as they were.
  EXPECT_THAT(after.at("Techno.crate"), ElementsAre(e2, x));
  EXPECT_FALSE(after.contains("House.crate"));
  EXPECT_TRUE(fs::exists(f.music / "Club/House/Deep/y.mp3"));
}

TEST(Reorganize, EmptyListStillNeedsReadableReferences) {
  ReorganizeFixture f;
  EXPECT_TRUE(f.apply({}).ok());
  EXPECT_FALSE(fs::exists(crate_references::references_path(f.serato)));
  orvale_test::write_text(crate_references::references_path(f.serato), "[");
  EXPECT_FALSE(f.apply({}).ok());
}

TEST(Reorganize, LexicalNormalisation) {
  const std::pair<const char*, const char*> cases[] = {
      {"/a/./b/../c", "/a/c"}, {"/../a", "/a"}, {"/a/b/..", "/a"}, {"//a///b/", "/a/b"},
      {"a/../../b", "b"},      {"/a/..", "/"},  {"/", "/"},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(reorganize::normalize_lexically(in), fs::path(out)) << in;

  const auto inside = reorganize::ensure_within_root("/m/Music", "/m/Music/A/../B/./x.mp3");
  ASSERT_TRUE(inside.ok());
  EXPECT_EQ(*inside, fs::path("/m/Music/B/x.mp3"));
  EXPECT_TRUE(reorganize::ensure_within_root("/m/Music", "/m/Music").ok());
  EXPECT_FALSE(reorganize::ensure_within_root("/m/Music", "/m/Musica/x").ok());
  EXPECT_THAT(reorganize::relative_segments("House/Deep\xff"),
              ElementsAre("House", "Deep\xEF\xBF\xBD"));
}

}  // namespace
