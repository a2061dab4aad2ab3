/*
 * Tests apply_reorganization. It takes a batch of moves and renames below the music folder, plus
 * crate reference additions, and either refuses the whole batch with one message or makes every
 * move in an order that works, with the crate references following each move. ReorganizeFixture
 * builds on SyncFixture. apply passes the fixture's paths, listing snapshots the tree so a refused
 * batch can be compared with the tree before it, and sync runs plan_sync then apply_sync so that
 * the crates become managed. The last tests call the helpers followed, normalize_lexically,
 * ensure_within_root and relative_segments directly.
 */
#include "sync/reorganize.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "serato/crate_references.h"
#include "serato/manifest.h"
#include "sync/reorganize_batch.h"
#include "sync_fixture.h"

namespace {

namespace fs = std::filesystem;
namespace reorganize = orvale_app_lib::sync::reorganize;
namespace crate_references = orvale_app_lib::serato::crate_references;
namespace engine = orvale_app_lib::sync::engine;
using reorganize::CrateFileOperation;
using ::testing::ElementsAre;

struct ReorganizeFixture : SyncFixture {
  // The music folder as a string, so that operation paths can be built by concatenation, for
  // example m + "/a.mp3".
  std::string m = music.string();

  // additions defaults to empty, so most tests pass only the operations.
  orvale_app_lib::Result<void> apply(
      const std::vector<CrateFileOperation>& operations,
      const std::vector<reorganize::CrateReferenceAddition>& additions = {}) const {
    return reorganize::apply_reorganization(m, serato.string(), operations, additions);
  }

  // Every entry below the music folder, relative to it.
  std::set<std::string> listing() const {
    // A set, so listings compare regardless of walk order; it holds folders as well as files.
    std::set<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(music))
      out.insert(fs::relative(entry.path(), music).string());
    return out;
  }

  // A first sync, so that the crates are managed.
  void sync() const {
    // Both steps assert, so a failing first sync stops the test before any references are saved.
    const auto plan = engine::plan_sync(options());
    ASSERT_TRUE(plan.ok()) << plan.error().message;
    ASSERT_TRUE(engine::apply_sync(options(), *plan, {}).ok());
  }
};

TEST(Reorganize, RefusedOperationsMoveNothing) {
  ReorganizeFixture f;
  f.track("a.mp3");
  f.track("House/x.mp3");
  // outside.mp3 exists, so the "../outside.mp3" case is refused for where it is, not for being
  // absent.
  orvale_test::write_text(f.dir / "outside.mp3", "");
  // A sibling whose name starts with "Music", so a plain string-prefix check would wrongly count
  // it as inside.
  fs::create_directories(f.dir / "Music2");
  const std::string first_from = f.m + "/a.mp3";
  const CrateFileOperation fine{first_from, f.m + "/b.mp3"};

  struct Case {
    CrateFileOperation op;
    std::string message;
  };
  const std::string out = "' está fora da pasta de músicas configurada.";
  // Messages quote each path as given, unnormalised. In the last case House/../b.mp3 normalises to
  // the fine move's destination b.mp3, so it is refused as a second move to that destination.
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
      // Neither there nor brought by the move before it.
      {{f.m + "/c.mp3", f.m + "/d.mp3"},
       "'" + f.m + "/c.mp3' não existe mais — recarregue a árvore antes de aplicar."},
      {{f.m + "/House/x.mp3", f.m + "/House/../b.mp3"},
       "Mais de uma mudança pendente aponta para o mesmo destino: '" + f.m + "/House/../b.mp3'."},
  };
  // A fresh batch for each case on the same fixture; this only holds because each refusal leaves
  // a.mp3 in place.
  for (const auto& c : cases) {
    const auto result = f.apply({fine, c.op});
    ASSERT_FALSE(result.ok()) << c.message;
    EXPECT_EQ(result.error().message, c.message);
    EXPECT_TRUE(fs::exists(first_from));
    EXPECT_FALSE(fs::exists(f.music / "b.mp3"));
  }
  // A music folder that does not exist is refused even with no operations.
  EXPECT_EQ(reorganize::apply_reorganization((f.dir / "nothing").string(), f.serato.string(), {})
                .error()
                .message,
            "Não foi possível acessar a pasta de músicas configurada.");
}

// These batches pass the checks that need no look at the disk, but cannot all be made, so every
// case checks that the tree is exactly as before.
TEST(Reorganize, BatchThatCannotBeMadeWholeMovesNothing) {
  ReorganizeFixture f;
  f.track("a.mp3");
  f.track("c.mp3");
  f.track("taken.mp3");
  f.track("House/x.mp3");
  f.track("House/Deep/y.mp3");
  f.track("Solo/s.mp3");
  f.track("Techno/t.mp3");
  // Mine.crate is the user's own, unmanaged crate. Gone.crate is registered in the manifest for a
  // folder that does not exist. A folder renamed Mine or Gone would need that crate name, so both
  // are refused.
  f.write_crate("Mine.crate", {"elsewhere/mine.mp3"});
  f.write_crate("Gone.crate", {});
  auto manifest = orvale_app_lib::serato::manifest::load(f.serato).value();
  manifest.register_crate("Gone.crate", {"Gone"});
  ASSERT_TRUE(orvale_app_lib::serato::manifest::save(f.serato, manifest).ok());
  const auto before = f.listing();
  const std::string m = f.m;
  // long_name.crate is 246 + 6 = 252 bytes and fits in 255, but the crate of its Deep sub-folder,
  // long_name%%Deep.crate, is 246 + 2 + 4 + 6 = 258 bytes.
  const std::string long_name(246, 'L');
  const CrateFileOperation fine{m + "/a.mp3", m + "/b.mp3"};
  // Each batch holds 2 operations, and none was applied when the error came.
  const std::string fail = " 0 de 2 mudanças já tinham sido aplicadas antes deste erro.";
  const std::string taken = "Não foi possível aplicar todas as mudanças: já existe algo em '";

  struct Case {
    CrateFileOperation op;
    std::string message;
  };
  const Case cases[] = {
      // Taken before the batch, whatever comes first.
      {{m + "/c.mp3", m + "/taken.mp3"}, taken + m + "/taken.mp3'." + fail},
      {{m + "/a.mp3", m + "/c.mp3"}, "Mais de uma mudança pendente move '" + m + "/a.mp3'."},
      {{m + "/House", m + "/House/New/House"},
       "Não é possível mover '" + m + "/House' para dentro de si mesmo: '" + m +
           "/House/New/House'."},
      // A name holding "/" would nest folders, in the folder itself or in ones that do not exist.
      {{m + "/House", m + "/House/Deep Two"},
       "Nome inválido em '" + m + "/House/Deep Two': o nome não pode conter \"/\"."},
      {{m + "/Solo", m + "/x/y"},
       "A pasta de destino de '" + m +
           "/x/y' não existe — recarregue a árvore antes de aplicar (um nome não pode conter "
           "\"/\")."},
      // A track keeps its extension, or it would be no track any more.
      {{m + "/c.mp3", m + "/c"},
       "Nome inválido em '" + m + "/c': o nome de uma música precisa manter a extensão \".mp3\"."},
      {{m + "/c.mp3", m + "/c.wav"},
       "Nome inválido em '" + m +
           "/c.wav': o nome de uma música precisa manter a extensão \".mp3\"."},
      {{m + "/Solo", m + "/So%%lo"},
       "Nome inválido em '" + m + "/So%%lo': o nome de uma pasta não pode conter \"%%\"."},
      {{m + "/Solo", m + "/"},
       "Nome inválido em '" + m +
           "/': o nome não pode ficar vazio, ser \".\" ou \"..\" nem conter NUL."},
      {{m + "/House/Deep", m + "/House/.."},
       "Nome inválido em '" + m +
           "/House/..': o nome não pode ficar vazio, ser \".\" ou \"..\" nem conter NUL."},
      {{m + "/Solo", m + "/House/."},
       "Nome inválido em '" + m +
           "/House/.': o nome não pode ficar vazio, ser \".\" ou \"..\" nem conter NUL."},
      // The folder's crate fits; its sub-folder's would pass the file name limit.
      {{m + "/House", m + "/" + long_name},
       "Nome longo demais em '" + m + "/" + long_name + "': a playlist \"" + long_name +
           "%%Deep.crate\" passaria de 255 bytes."},
      // The user's own crate, and a managed one whose folder is gone.
      {{m + "/Solo", m + "/Mine"}, taken + f.crate_path("Mine.crate").string() + "'." + fail},
      {{m + "/Solo", m + "/Gone"}, taken + f.crate_path("Gone.crate").string() + "'." + fail},
  };
  // listing() equal to before shows that the fine move was undone or never made.
  for (const auto& c : cases) {
    const auto result = f.apply({fine, c.op});
    ASSERT_FALSE(result.ok()) << c.message;
    EXPECT_EQ(result.error().message, c.message);
    EXPECT_EQ(f.listing(), before) << c.message;
  }
  // A refused batch never writes the references file.
  EXPECT_FALSE(fs::exists(crate_references::references_path(f.serato)));
}

// The page sends the name the user typed: one name, whatever folders its
// slashes would name, and a move's destination ending in it.
TEST(Reorganize, TypedNameIsOneNameWhateverFoldersExist) {
  // The third field of each operation is the name the user typed, and it is checked as a single
  // name.
  ReorganizeFixture f;
  f.track("Acústico/a.mp3");
  f.track("House/h.mp3");
  f.track("Techno/t.mp3");
  const auto before = f.listing();
  const std::string m = f.m;
  const auto slash = [](const std::string& to) {
    return "Nome inválido em '" + to + "': o nome não pode conter \"/\".";
  };
  const auto unusable = [](const std::string& to) {
    return "Nome inválido em '" + to +
           "': o nome não pode ficar vazio, ser \".\" ou \"..\" nem conter NUL.";
  };
  struct Case {
    CrateFileOperation op;
    std::string message;
  };
  // The NUL case builds its strings with std::string("\0", 1), because a "\0" literal would end
  // the C string there. The last case types a name that the destination path does not end in.
  const Case cases[] = {
      // Techno is there, Voz is not: either way the name is refused as a name.
      {{m + "/Acústico", m + "/Techno/Acústico Movido", "Techno/Acústico Movido"},
       slash(m + "/Techno/Acústico Movido")},
      {{m + "/Acústico", m + "/Voz/Violão", "Voz/Violão"}, slash(m + "/Voz/Violão")},
      {{m + "/Acústico/a.mp3", m + "/Acústico/../House/a movido.mp3", "../House/a movido.mp3"},
       slash(m + "/Acústico/../House/a movido.mp3")},
      {{m + "/Acústico", m + "/Acústico/Sub", "Acústico/Sub"}, slash(m + "/Acústico/Sub")},
      {{m + "/Acústico", m + "/House/..", ".."}, unusable(m + "/House/..")},
      {{m + "/Acústico", m + "/House/.", "."}, unusable(m + "/House/.")},
      {{m + "/Acústico", m + "/", ""}, unusable(m + "/")},
      {{m + "/Acústico", m + "/A" + std::string("\0", 1) + "b", "A" + std::string("\0", 1) + "b"},
       unusable(m + "/A" + std::string("\0", 1) + "b")},
      {{m + "/Acústico", m + "/Techno/Outro", "Acústico"},
       "Caminho inválido: '" + m + "/Techno/Outro' não termina no nome \"Acústico\"."},
  };
  // Single-operation batches; the tree must stay as it was.
  for (const auto& c : cases) {
    const auto result = f.apply({c.op});
    ASSERT_FALSE(result.ok()) << c.message;
    EXPECT_EQ(result.error().message, c.message);
    EXPECT_EQ(f.listing(), before) << c.message;
  }
  // Dragged into Techno and renamed there, the name is one name: it moves.
  ASSERT_TRUE(f.apply({{m + "/Acústico", m + "/Techno/Acústico Movido", "Acústico Movido"}}).ok());
  // The same destination with the typed name "Acústico Movido" is accepted and the folder is
  // moved.
  EXPECT_TRUE(fs::exists(f.music / "Techno/Acústico Movido/a.mp3"));
}

// Each case starts a fresh fixture and lists tracks that must exist afterwards. In "freed target",
// House/Techno can only reach Techno after Techno has become Techno Old. In "renamed twice, sent
// the other way round", T1 is a source before any move has brought it.
TEST(Reorganize, BatchesRunInAnOrderThatLetsEachMoveBeMade) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> moves;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      // Deepest first, as the page sends them: the target is freed by the second move.
      {"freed target",
       {{"House/Techno", "Techno"}, {"Techno", "Techno Old"}},
       {"Techno Old/t.mp3", "Techno/ht.mp3", "House/x.mp3", "House/Deep/y.mp3"}},
      {"sub-folder named as before its folder moved",
       {{"House", "H1"}, {"House/Deep", "House/D2"}},
       {"H1/D2/y.mp3", "H1/x.mp3", "H1/Techno/ht.mp3", "Techno/t.mp3"}},
      {"sub-folder first",
       {{"House/Deep", "House/D2"}, {"House", "H1"}},
       {"H1/D2/y.mp3", "H1/x.mp3", "H1/Techno/ht.mp3"}},
      {"into its own former sub-folder",
       {{"House/Deep", "Deep"}, {"House", "Deep/House"}},
       {"Deep/y.mp3", "Deep/House/x.mp3", "Deep/House/Techno/ht.mp3"}},
      {"into a folder renamed afterwards",
       {{"Techno", "House/Techno Top"}, {"House", "Casa"}},
       {"Casa/Techno Top/t.mp3", "Casa/x.mp3", "Casa/Techno/ht.mp3"}},
      // The source of the second move is what the first one brings.
      {"renamed twice", {{"Techno", "T1"}, {"T1", "T2"}}, {"T2/t.mp3", "House/x.mp3"}},
      {"a track's extension in other letters",
       {{"Techno/t.mp3", "Techno/T2.MP3"}},
       {"Techno/T2.MP3"}},
      {"renamed twice, sent the other way round",
       {{"T1", "T2"}, {"Techno", "T1"}},
       {"T2/t.mp3", "House/x.mp3"}},
  };
  // A fresh fixture per case, since each one moves the tree.
  for (const auto& c : cases) {
    ReorganizeFixture f;
    f.track("House/x.mp3");
    f.track("House/Deep/y.mp3");
    f.track("House/Techno/ht.mp3");
    f.track("Techno/t.mp3");
    std::vector<CrateFileOperation> operations;
    for (const auto& [from, to] : c.moves) operations.push_back({f.m + "/" + from, f.m + "/" + to});
    const auto result = f.apply(operations);
    ASSERT_TRUE(result.ok()) << c.name << ": " << result.error().message;
    for (const auto& track : c.after)
      EXPECT_TRUE(fs::exists(f.music / track)) << c.name << " " << track;
  }
}

// std::next_permutation from the sorted order {0, 1, 2} visits all 6 orders of the three-step
// swap, and each must give the same result.
TEST(Reorganize, SwapThroughATemporaryNameInAnyOrder) {
  const std::pair<const char*, const char*> swap[] = {
      {"House", "tmp"}, {"Techno", "House"}, {"tmp", "Techno"}};
  std::vector<int> order{0, 1, 2};
  do {
    // Names the order, for example "120", in the failure messages.
    const std::string sent =
        std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]);
    ReorganizeFixture f;
    f.track("House/x.mp3");
    f.track("House/Deep/y.mp3");
    const std::string t = f.track("Techno/t.mp3");
    f.sync();
    auto refs = crate_references::load(f.serato).value();
    // House.crate lists Techno's track. After the swap the folder House is named Techno, so the
    // crate must become Techno.crate and list t at its new place, House/t.mp3.
    refs.add("House.crate", t);
    ASSERT_TRUE(crate_references::save(f.serato, refs).ok());
    std::vector<CrateFileOperation> operations;
    for (int at : order)
      operations.push_back({f.m + "/" + swap[at].first, f.m + "/" + swap[at].second});

    const auto result = f.apply(operations);
    ASSERT_TRUE(result.ok()) << sent << ": " << result.error().message;
    // The two folders have traded contents, Deep included, and tmp is gone.
    EXPECT_EQ(f.listing(), (std::set<std::string>{"House", "House/t.mp3", "Techno", "Techno/x.mp3",
                                                  "Techno/Deep", "Techno/Deep/y.mp3"}))
        << sent;
    // House's crate is Techno's now, and lists Techno's track where it went.
    EXPECT_THAT(crate_references::load(f.serato).value().references,
                ElementsAre(std::pair{std::string("Techno.crate"),
                                      std::vector<std::string>{f.m + "/House/t.mp3"}}))
        << sent;
  } while (std::next_permutation(order.begin(), order.end()));
}

// Additions as the page sends them: crates and tracks named as the whole batch leaves them.
std::vector<reorganize::CrateReferenceAddition> additions_after(const std::string& m) {
  // Names are as the whole batch leaves them, except the last, which gives a crate by its pre-move
  // name. The next test expects it kept as given.
  return {
      {m + "/Techno Old/u.mp3", "House%%Deep Cuts.crate"},
      {m + "/House/Deep Cuts/y.mp3", "Techno Old.crate"},
      // A crate by the name it had before its move.
      {m + "/a.mp3", "Techno.crate"},
  };
}

// After the batch all three additions are recorded exactly as given, including Techno.crate under
// the pre-move name.
TEST(Reorganize, AdditionsAreRecordedAsGivenOnceEveryMoveIsMade) {
  ReorganizeFixture f;
  f.track("Techno/u.mp3");
  f.track("House/Deep/y.mp3");
  f.track("a.mp3");
  const auto result = f.apply(
      {{f.m + "/House/Deep", f.m + "/House/Deep Cuts"}, {f.m + "/Techno", f.m + "/Techno Old"}},
      additions_after(f.m));
  ASSERT_TRUE(result.ok()) << result.error().message;
  const auto after = crate_references::load(f.serato).value().references;
  EXPECT_EQ(after.size(), 3u);
  EXPECT_THAT(after.at("House%%Deep Cuts.crate"), ElementsAre(f.m + "/Techno Old/u.mp3"));
  EXPECT_THAT(after.at("Techno Old.crate"), ElementsAre(f.m + "/House/Deep Cuts/y.mp3"));
  EXPECT_THAT(after.at("Techno.crate"), ElementsAre(f.m + "/a.mp3"));
}

// Far is a link to a folder on /dev/shm, so renaming Far/far.mp3 into the music folder crosses
// file systems. rename fails there, and it fails only when that move's turn comes, after
// House/Deep has moved.
TEST(Reorganize, ReferencesFollowEachMoveMadeBeforeAFailure) {
  // A rename across file systems fails only when its turn comes.
  ReorganizeFixture f;
  struct stat shm {
  }, here{};
  // Skipped when /dev/shm cannot be read or shares a device number (st_dev) with the temp folder.
  if (::stat("/dev/shm", &shm) != 0 || ::stat(f.dir.path().c_str(), &here) != 0 ||
      shm.st_dev == here.st_dev)
    GTEST_SKIP() << "no second file system at /dev/shm";
  // Named after the temp folder, so concurrent runs do not share it.
  const fs::path other = fs::path("/dev/shm") / f.dir.path().filename();
  orvale_test::write_text(other / "far.mp3", "");
  fs::create_directory_symlink(other, f.music / "Far");
  const std::string t = f.track("Techno/t.mp3");
  const std::string u = f.track("Techno/u.mp3");
  f.track("House/Deep/y.mp3");
  f.track("a.mp3");
  f.sync();
  auto refs = crate_references::load(f.serato).value();
  refs.add("House%%Deep.crate", t);
  ASSERT_TRUE(crate_references::save(f.serato, refs).ok());

  const auto result = f.apply({{f.m + "/House/Deep", f.m + "/House/Deep Cuts"},
                               {f.m + "/Far/far.mp3", f.m + "/far.mp3"},
                               {f.m + "/Techno", f.m + "/Techno Old"}},
                              additions_after(f.m));
  // Removed before the asserts, so a failing assert still leaves nothing on /dev/shm.
  fs::remove_all(other);
  ASSERT_FALSE(result.ok());
  // The OS error text is matched by ".+". "1 de 3" counts the House/Deep move made before the
  // failure.
  EXPECT_THAT(result.error().message,
              ::testing::MatchesRegex("Falha ao mover '" + f.m + "/Far/far.mp3' para '" + f.m +
                                      "/far.mp3': .+\\. 1 de 3 mudanças já tinham sido "
                                      "aplicadas antes deste erro\\."));
  // The next sync drops the crate of the old name, not the references it had.
  // Additions are under the names of now; one naming a place the batch would
  // have emptied is left out.
  f.sync();
  const auto after = crate_references::load(f.serato).value().references;
  EXPECT_FALSE(after.contains("House%%Deep.crate"));
  ASSERT_TRUE(after.contains("House%%Deep Cuts.crate"));
  EXPECT_THAT(after.at("House%%Deep Cuts.crate"), ElementsAre(t, u));
  ASSERT_TRUE(after.contains("Techno.crate"));
  EXPECT_THAT(after.at("Techno.crate"), ElementsAre(f.m + "/House/Deep Cuts/y.mp3"));
  EXPECT_FALSE(after.contains("Techno Old.crate"));
}

// A link whose target is missing makes fs::exists false through the link, yet the move must still
// be refused.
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
  // The link itself is untouched.
  EXPECT_TRUE(fs::is_symlink(f.music / "link.mp3"));
}

// Club exists beforehand, so House can move into it.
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

  fs::create_directories(f.music / "Club");
  // Renaming e to e2 updates every crate that lists e. Moving House renames its crates to
  // Club%%House.crate and Club%%House%%Deep.crate.
  ASSERT_TRUE(f.apply({{f.m + "/Other/e.mp3", f.m + "/Other/e2.mp3"},
                       {f.m + "/House", f.m + "/Club/House"}})
                  .ok());
  const std::string e2 = f.m + "/Other/e2.mp3";
  const auto after = crate_references::load(f.serato).value().references;
  EXPECT_THAT(after.at("Club%%House.crate"), ElementsAre(e2));
  EXPECT_THAT(after.at("Club%%House%%Deep.crate"), ElementsAre(e2));
  // Paths inside a moved folder follow it.
  EXPECT_THAT(after.at("Techno.crate"), ElementsAre(e2, f.m + "/Club/House/x.mp3"));
  EXPECT_FALSE(after.contains("House.crate"));
  EXPECT_TRUE(fs::exists(f.music / "Club/House/Deep/y.mp3"));
}

// The list of mounts puts the music folder on an exfat drive. References may be relative to the
// drive root ("Music/...") or absolute, and both forms must follow a move.
TEST(Reorganize, ReferencePathsOnAMountedDriveFollowInBothForms) {
  // The page lists tracks on a mounted drive below the drive, as crate files do.
  const fs::path root = "/media/ana/Ext/Music";
  const orvale_app_lib::serato::crate_file::CratePaths paths(
      root.string(), root.string(),
      {{"/", "ext4", "/dev/sda1"}, {"/media/ana/Ext", "exfat", "/dev/sdb1"}});
  crate_references::CrateReferences before;
  before.references["Other.crate"] = {"Music/House/x.mp3", "/media/ana/Ext/Music/House/y.mp3",
                                      "Music/Housework/z.mp3"};
  const reorganize::Move folder{root / "House", root / "Club/House"};
  // The folder move (fourth argument true) rewrites both x and y. Housework/z only shares the
  // string prefix "House" and stays.
  EXPECT_THAT(reorganize::followed(before, root, folder, true, paths).references.at("Other.crate"),
              ElementsAre("Music/Club/House/x.mp3", "/media/ana/Ext/Music/Club/House/y.mp3",
                          "Music/Housework/z.mp3"));
  const reorganize::Move file{root / "House/x.mp3", root / "House/x2.mp3"};
  // The file move (fourth argument false) rewrites x alone.
  EXPECT_THAT(reorganize::followed(before, root, file, false, paths).references.at("Other.crate"),
              ElementsAre("Music/House/x2.mp3", "/media/ana/Ext/Music/House/y.mp3",
                          "Music/Housework/z.mp3"));
}

// An empty batch succeeds without creating the references file. Once that file holds unparseable
// text ("["), even an empty batch fails.
TEST(Reorganize, EmptyListStillNeedsReadableReferences) {
  ReorganizeFixture f;
  EXPECT_TRUE(f.apply({}).ok());
  EXPECT_FALSE(fs::exists(crate_references::references_path(f.serato)));
  orvale_test::write_text(crate_references::references_path(f.serato), "[");
  EXPECT_FALSE(f.apply({}).ok());
}

// ".." at the root stays at the root, as with "/../a" to "/a". In a relative path a surplus ".."
// is dropped: "a/../../b" gives "b".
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
  // "/m/Musica" only shares a string prefix with "/m/Music", so it is outside.
  EXPECT_FALSE(reorganize::ensure_within_root("/m/Music", "/m/Musica/x").ok());
  // The invalid 0xff byte comes back as the UTF-8 replacement character.
  EXPECT_THAT(reorganize::relative_segments("House/Deep\xff"),
              ElementsAre("House", "Deep\xEF\xBF\xBD"));
}

}  // namespace
