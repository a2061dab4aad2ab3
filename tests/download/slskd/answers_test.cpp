// Reading slskd's search and transfer answers.
#include <gtest/gtest.h>

#include "download/slskd/flatten_candidates.h"
#include "download/slskd/transfer_entries.h"
#include "download/slskd/urlencoding_component.h"

namespace sl = orvale_app_lib::download::slskd;
using nlohmann::json;

namespace {

// The state of a well-formed answer.
std::optional<std::string> state_of(const json& answer, std::string_view name,
                                    std::size_t max_depth = sl::kMaxDirectoryDepth) {
  // Any error fails the test and yields nullopt, so a nullopt compared against the expected value
  // means "no state" only when no failure was added.
  auto state = sl::find_transfer_state(answer, name, max_depth);
  if (!state.ok()) {
    ADD_FAILURE() << state.error().message;
    return std::nullopt;
  }
  return *state;
}

// A user whose downloads lie `levels` folders deep, the file in the deepest.
json nested_user(std::size_t levels, const std::string& name) {
  // Opens one user object plus levels-1 extra directory arrays around the innermost files object,
  // then closes the same count; levels 3 puts the file at
  // directories[0].directories[0].directories[0].files.
  std::string text = R"({"username": "ana", "directories": [)";
  for (std::size_t i = 1; i < levels; ++i) text += R"({"directories": [)";
  text += R"({"files": [{"filename": ")" + name + R"(", "state": "InProgress"}]})";
  for (std::size_t i = 1; i < levels; ++i) text += "]}";
  return json::parse(text + "]}");
}

}  // namespace

TEST(FlattenCandidates, OneCandidatePerFileWithTheResponseValuesCopied) {
  const auto answer = json::parse(R"([
    {"username": "ana", "hasFreeUploadSlot": true, "uploadSpeed": 5000, "queueLength": 2,
     "fileCount": 2, "token": 7, "lockedFiles": [],
     "files": [
       {"filename": "Music\\A\\01.flac", "extension": "flac", "size": 123456789012,
        "bitDepth": 16, "sampleRate": 44100, "length": 200, "code": 1, "isLocked": false},
       {"filename": "Music\\A\\02.mp3", "extension": "mp3", "size": 10, "bitRate": 320}
     ]},
    {"username": "no-files"},
    {"hasFreeUploadSlot": "true", "uploadSpeed": -1, "queueLength": 4294967301,
     "files": [{"filename": 7, "bitRate": 320.0, "length": "200", "sampleRate": null,
                "bitDepth": 1e1}]}
  ])");
  // The user without files adds nothing, so the three candidates are ana's two files and the one
  // file of the user without a name.
  const auto c = sl::flatten_candidates(answer);
  ASSERT_EQ(c.size(), 3u);

  EXPECT_EQ(c[0].username, "ana");
  EXPECT_EQ(c[0].filename, "Music\\A\\01.flac");
  EXPECT_EQ(c[0].extension, "flac");
  EXPECT_EQ(c[0].size, 123456789012u);
  // bitDepth, sampleRate and length come through when they are plain non-negative integers;
  // bitRate is absent for this file and stays nullopt.
  EXPECT_EQ(c[0].bit_depth, 16u);
  EXPECT_EQ(c[0].sample_rate, 44100u);
  EXPECT_EQ(c[0].length, 200u);
  EXPECT_EQ(c[0].bit_rate, std::nullopt);
  EXPECT_TRUE(c[0].has_free_upload_slot);
  EXPECT_EQ(c[0].upload_speed, 5000u);
  EXPECT_EQ(c[0].queue_length, 2u);
  EXPECT_EQ(c[1].username, "ana");
  EXPECT_EQ(c[1].bit_rate, 320u);
  // Per-user values such as the upload slot are copied onto each of that user's files.
  EXPECT_TRUE(c[1].has_free_upload_slot);

  // Wrong types, fractions, exponents and negatives read as missing; a
  // larger number keeps its low 32 bits.
  EXPECT_EQ(c[2].username, "");
  // The numeric filename falls back to empty and the missing size to zero, while the optional
  // audio fields become nullopt.
  EXPECT_EQ(c[2].filename, "");
  EXPECT_EQ(c[2].size, 0u);
  EXPECT_EQ(c[2].bit_rate, std::nullopt);
  EXPECT_EQ(c[2].length, std::nullopt);
  EXPECT_EQ(c[2].sample_rate, std::nullopt);
  EXPECT_EQ(c[2].bit_depth, std::nullopt);
  EXPECT_FALSE(c[2].has_free_upload_slot);
  EXPECT_EQ(c[2].upload_speed, 0u);
  // 4294967301 is 2^32 + 5, so its low 32 bits give 5.
  EXPECT_EQ(c[2].queue_length, 5u);

  // An object in place of the array of users, or files given as an object, yields no candidates
  // rather than an error.
  EXPECT_TRUE(sl::flatten_candidates(json::parse(R"({"files": []})")).empty());
  EXPECT_TRUE(sl::flatten_candidates(json::parse(R"([{"username": "x", "files": {}}])")).empty());
}

TEST(UrlencodingComponent, KeepsOnlyUnreservedAscii) {
  // Each UTF-8 byte of é, C3 and A9, is escaped on its own; the space becomes %20 and the slash
  // %2F.
  EXPECT_EQ(sl::urlencoding_component("DJ Zé/x"), "DJ%20Z%C3%A9%2Fx");
  EXPECT_EQ(sl::urlencoding_component("a-b.c_d~9"), "a-b.c_d~9");
  // Dots are unreserved and stay, while %, ?, # and + are all escaped, % as %25.
  EXPECT_EQ(sl::urlencoding_component("..%?#+"), "..%25%3F%23%2B");
  EXPECT_EQ(sl::urlencoding_component(""), "");
}

TEST(FindTransferState, ReadsSlskdsUserObjectAndTheArrayForm) {
  const std::string name = "Music\\Album\\01 - Song.mp3";
  // slskd's answer for one user: one object whose directories hold the files.
  const auto user = json::parse(R"({"username": "ana", "directories": [
      {"directory": "Music\\Other", "fileCount": 1,
       "files": [{"filename": "Music\\Other\\01 - Song.mp3", "state": "InProgress"}]},
      {"directory": "Music\\Album", "fileCount": 1,
       "files": [{"filename": "Music\\Album\\01 - Song.mp3", "state": "Completed, Succeeded"}]}
  ]})");
  // Both entries end in 01 - Song.mp3 but lie in different folders; only the full path of the
  // second matches, so the first's InProgress is not taken.
  EXPECT_EQ(state_of(user, name), "Completed, Succeeded");

  // An array of elements holding files, and an array of user objects.
  const auto flat = json::parse(R"([{"files": [{"filename": "x"}]},
      {"files": [{"filename": "Music\\Album\\01 - Song.mp3", "state": "Queued, Remotely"}]}])");
  // Elements without a matching filename are passed over; the second element's entry matches.
  EXPECT_EQ(state_of(flat, name), "Queued, Remotely");
  // An array of user objects is searched like the single object.
  EXPECT_EQ(state_of(json::array({user}), name), "Completed, Succeeded");

  // No entry, a state that is not text, an answer of another kind: no state.
  EXPECT_EQ(state_of(user, "Music\\album\\01 - Song.mp3"), std::nullopt);
  // A state that is a number gives no state rather than an error.
  EXPECT_EQ(state_of(json::parse(R"([{"files": [{"filename": "a", "state": 3}]}])"), "a"),
            std::nullopt);
  EXPECT_EQ(state_of(json("Completed, Succeeded"), name), std::nullopt);
  // An error object without directories or files reads as no state, and state_of's check shows the
  // call itself succeeded.
  EXPECT_EQ(state_of(json::parse(R"({"type": "Not Found", "status": 404})"), name), std::nullopt);
}

TEST(FindTransferState, FoldersNestedPastTheLimitFailTheAnswer) {
  // The limit counts the user's first directory array as one level: three levels at a limit of
  // three are read, four fail the whole answer instead of reading as no state.
  EXPECT_EQ(state_of(nested_user(1, "a.mp3"), "a.mp3", 1), "InProgress");
  EXPECT_EQ(state_of(nested_user(3, "a.mp3"), "a.mp3", 3), "InProgress");
  const auto deeper = sl::find_transfer_state(nested_user(4, "a.mp3"), "a.mp3", 3);
  ASSERT_FALSE(deeper.ok());
  EXPECT_EQ(deeper.error().message,
            "Resposta inesperada do slskd: pastas aninhadas em mais de 3 níveis.");
  // The shipped limit, in the array form too.
  EXPECT_EQ(state_of(json::array({nested_user(sl::kMaxDirectoryDepth, "a")}), "a"), "InProgress");
  // One level past kMaxDirectoryDepth fails inside an array of users too.
  EXPECT_FALSE(
      sl::find_transfer_state(json::array({nested_user(sl::kMaxDirectoryDepth + 1, "a")}), "a")
          .ok());
}

TEST(FindTransferState, TheLatestRequestOfTheSameFileCounts) {
  // slskd keeps earlier transfers of a file; their order is the database's.
  const auto answer = json::parse(R"({"username": "ana", "directories": [{"files": [
      {"filename": "a.mp3", "state": "Completed, Errored", "requestedAt": "2024-05-01T10:00:00.5Z"},
      {"filename": "a.mp3", "state": "InProgress", "requestedAt": "2024-05-01T10:00:00.25Z"},
      {"filename": "a.mp3", "state": "Queued, Remotely", "requestedAt": "2024-05-01T10:05:00Z"},
      {"filename": "a.mp3", "state": "Completed, Cancelled"}
  ]}]})");
  // The 10:05:00 request is the newest, so its state wins over entries listed before and after it,
  // including the one with no requestedAt; the two 10:00:00 entries differ only in fractional
  // seconds.
  EXPECT_EQ(state_of(answer, "a.mp3"), "Queued, Remotely");
}
