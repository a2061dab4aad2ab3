/*
 * Checks that commands::sync_plan_json_text produces exactly the bytes of a SyncPlan built as an
 * nlohmann ordered_json tree and dumped compactly. change_tree and tree_text build that tree in a
 * fixed key order, change() makes the CrateChange values, and the test compares the two texts for
 * three plans: an empty one, one with each change kind and large counters, and one whose names and
 * paths hold escapes, control characters, a NUL and broken bytes.
 */
#include <gtest/gtest.h>

#include "commands/sync_json.h"

namespace engine = orvale_app_lib::sync::engine;
using Json = nlohmann::ordered_json;

namespace {

// The plan as a JSON tree, dumped the way the shell dumps a command's result:
// the text that the page has always been sent.
Json change_tree(const engine::CrateChange& c) {
  // ordered_json keeps keys in insertion order, so the order of these assignments is the key order
  // the text must follow.
  Json j;
  j["kind"] = engine::kind_name(c.kind);
  j["file_name"] = c.file_name;
  j["source_path"] = c.source_path;
  j["tracks_before"] = c.tracks_before;
  j["tracks_after"] = c.tracks_after;
  j["added_tracks"] = c.added_tracks;
  j["removed_tracks"] = c.removed_tracks;
  j["order_changed"] = c.order_changed;
  j["extra_tracks"] = c.extra_tracks;
  return j;
}

std::string tree_text(const engine::SyncPlan& plan) {
  Json changes = Json::array();
  for (const auto& c : plan.changes) changes.push_back(change_tree(c));
  Json j;
  j["changes"] = std::move(changes);
  j["total_tracks_scanned"] = plan.total_tracks_scanned;
  j["total_directories_scanned"] = plan.total_directories_scanned;
  j["root_level_track_count"] = plan.root_level_track_count;
  Json unreadable = Json::array();
  for (const auto& folder : plan.unreadable_folders)
    unreadable.push_back({{"path", folder.path}, {"reason", folder.reason}});
  j["unreadable_folders"] = std::move(unreadable);
  // -1 gives one line with no indentation; ensure_ascii false leaves non-ASCII bytes as they are;
  // replace turns invalid UTF-8 into U+FFFD instead of throwing.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

engine::CrateChange change(engine::CrateChangeKind kind, std::string file_name,
                           std::vector<std::string> segments, std::vector<std::string> before,
                           std::vector<std::string> after) {
  engine::CrateChange c;
  c.kind = kind;
  c.file_name = std::move(file_name);
  c.source_path = std::move(segments);
  c.tracks_before = std::move(before);
  c.tracks_after = std::move(after);
  return c;
}

TEST(SyncPlanText, IsByteForByteTheTreeDumped) {
  using K = engine::CrateChangeKind;
  engine::SyncPlan empty;

  engine::SyncPlan every_kind;
  every_kind.changes.push_back(
      change(K::new_crate, "House.crate", {"House"}, {}, {"/m/House/a.mp3", "/m/House/b.mp3"}));
  // A new crate lists each of its tracks as added.
  every_kind.changes.back().added_tracks = every_kind.changes.back().tracks_after;
  every_kind.changes.push_back(
      change(K::updated, "House%%Deep.crate", {"House", "Deep"}, {"/m/old.mp3"}, {"/m/new.mp3"}));
  every_kind.changes.back().added_tracks = {"/m/new.mp3"};
  every_kind.changes.back().removed_tracks = {"/m/old.mp3"};
  every_kind.changes.push_back(
      change(K::unchanged, "Techno.crate", {"Techno"}, {"/m/t.mp3", "x"}, {"x", "/m/t.mp3"}));
  every_kind.changes.back().order_changed = true;
  every_kind.changes.push_back(change(K::removed, "Gone.crate", {"Gone"}, {"/m/g.mp3"}, {}));
  every_kind.changes.push_back(
      change(K::adopted_existing, "Mine.crate", {"Mine"}, {}, {"/m/Mine/1.mp3", "/elsewhere.mp3"}));
  every_kind.changes.back().extra_tracks = {"/elsewhere.mp3"};
  // A nine-digit count checks that large numbers are printed in full.
  every_kind.total_tracks_scanned = 123456789;
  every_kind.total_directories_scanned = 5000;
  every_kind.root_level_track_count = 0;
  every_kind.unreadable_folders = {{"/m/Failing", "Erro de leitura"},
                                   {"/m/Locked", "Sem permissão"}};

  // Names and paths as a music folder holds them, escapes and broken bytes included.
  engine::SyncPlan odd_text;
  // Appending '\0' as a char puts a NUL inside the path, which the literal alone would end at.
  odd_text.changes.push_back(change(
      K::new_crate, "Forró%%São João.crate", {"Forró", "São João"}, {},
      {"/home/dj/Música/Forró/São João/01 – Asa Branca.mp3", "/m/quote \" and \\ back\\slash.mp3",
       "/m/tab\tnew\nline\rcr.mp3", std::string("/m/nul\x01\x1f") + '\0' + ".mp3", "/m/🎧 音楽.flac",
       "/m/latin1 \xe9t\xe9.mp3", "/m/cut \xe2\x82", "/m/\xc0\xaf\xed\xa0\x80"}));
  odd_text.changes.back().added_tracks = odd_text.changes.back().tracks_after;
  odd_text.total_tracks_scanned = 8;
  odd_text.total_directories_scanned = 2;
  odd_text.root_level_track_count = 1;
  odd_text.unreadable_folders = {{"/m/quote \" \\ \xe9t\xe9", "tab\t"}};

  // Each plan must match the tree text byte for byte and still parse as JSON.
  for (const auto* plan : {&empty, &every_kind, &odd_text}) {
    const std::string text = orvale_app_lib::commands::sync_plan_json_text(*plan);
    EXPECT_EQ(text, tree_text(*plan));
    EXPECT_TRUE(Json::accept(text)) << text;
  }
}

}  // namespace
