/*
 * Checks that EventPacer merges a run of back-to-back reports only when they have the same name
 * and listener ids and a name that allows merging, and keeps everything else whole and in order.
 * For duplicates-scan-progress, only reports in the same phase merge. add answers true only for
 * the first event of a batch, and take empties the pacer.
 */
#include "shell/event_pacer.h"

#include <gtest/gtest.h>

namespace {

using orvale_app_lib::shell::EventPacer;
using orvale_app_lib::shell::PendingEvent;
using Json = nlohmann::ordered_json;

struct Case {
  const char* what;
  std::vector<PendingEvent> emitted;
  std::vector<PendingEvent> delivered;
};

// Every event defaults to listener ids {1}, so reports in a case can merge unless it gives other
// ids. The braces fill PendingEvent in the order name, ids, payload.
PendingEvent ev(const char* name, Json payload, std::vector<std::uint64_t> ids = {1}) {
  return {name, std::move(ids), std::move(payload)};
}

// Builds a payload with "phase" and "current". The pacer reads the phase to decide whether two
// duplicates-scan reports stand for each other.
Json phase(const char* name, int current) { return {{"phase", name}, {"current", current}}; }

TEST(EventPacer, ProgressOfOneKindShrinksToItsLatestAndEverythingElseKeepsItsPlace) {
  const std::vector<Case> cases = {
      {"sync reports stand for each other",
       {ev("sync-progress", {{"current", 1}}), ev("sync-progress", {{"current", 2}}),
        ev("sync-progress", {{"current", 3}})},
       {ev("sync-progress", {{"current", 3}})}},
      {"a phase change is kept, with the last count of the phase before",
       {ev("duplicates-scan-progress", phase("discovering", 1)),
        ev("duplicates-scan-progress", phase("discovering", 2)),
        ev("duplicates-scan-progress", phase("reading_tags", 1)),
        ev("duplicates-scan-progress", phase("reading_tags", 2))},
       {ev("duplicates-scan-progress", phase("discovering", 2)),
        ev("duplicates-scan-progress", phase("reading_tags", 2))}},
      {"a track's download result is never replaced",
       {ev("spotify-download-progress", {{"completed", 1}}),
        ev("spotify-download-progress", {{"completed", 2}})},
       {ev("spotify-download-progress", {{"completed", 1}}),
        ev("spotify-download-progress", {{"completed", 2}})}},
      {"each stage of a single download arrives",
       {ev("youtube-download-progress", phase("downloading", 0)),
        ev("youtube-download-progress", phase("downloading", 42))},
       {ev("youtube-download-progress", phase("downloading", 0)),
        ev("youtube-download-progress", phase("downloading", 42))}},
      {"each connect phase arrives",
       {ev("soulseek-connect-progress", phase("starting", 0)),
        ev("soulseek-connect-progress", phase("starting", 0))},
       {ev("soulseek-connect-progress", phase("starting", 0)),
        ev("soulseek-connect-progress", phase("starting", 0))}},
      {"another event between two reports keeps both, in order",
       {ev("sync-progress", {{"current", 1}}), ev("spotify-download-progress", {{"completed", 1}}),
        ev("sync-progress", {{"current", 2}})},
       {ev("sync-progress", {{"current", 1}}), ev("spotify-download-progress", {{"completed", 1}}),
        ev("sync-progress", {{"current", 2}})}},
      {"reports for other listeners are not merged",
       {ev("sync-progress", {{"current", 1}}, {1}), ev("sync-progress", {{"current", 2}}, {1, 2})},
       {ev("sync-progress", {{"current", 1}}, {1}), ev("sync-progress", {{"current", 2}}, {1, 2})}},
  };
  // Each case gets a fresh pacer, so nothing held back by one case can turn up in the next.
  for (const auto& c : cases) {
    EventPacer pacer;
    for (const auto& e : c.emitted) pacer.add(e);
    // One take returns the whole batch. The sizes are compared first so the loop below never
    // indexes past the shorter vector.
    const auto got = pacer.take();
    ASSERT_EQ(got.size(), c.delivered.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].name, c.delivered[i].name) << c.what;
      EXPECT_EQ(got[i].ids, c.delivered[i].ids) << c.what;
      EXPECT_EQ(got[i].payload, c.delivered[i].payload) << c.what;
    }
    // take hands over what it held, so a second call straight after finds nothing.
    EXPECT_TRUE(pacer.take().empty()) << c.what;
  }
}

TEST(EventPacer, AsksForOneDeliveryPerBatch) {
  EventPacer pacer;
  // The first add into an empty pacer asks for a delivery. Later adds join the delivery already
  // asked for, whatever their name.
  EXPECT_TRUE(pacer.add(ev("sync-progress", {{"current", 1}})));
  EXPECT_FALSE(pacer.add(ev("sync-progress", {{"current", 2}})));
  EXPECT_FALSE(pacer.add(ev("spotify-download-progress", {{"completed", 1}})));
  // The batch holds 2 events, not 3: the two sync reports merge into one, and the download report
  // stays.
  EXPECT_EQ(pacer.take().size(), 2u);
  // Taken: the next event needs a delivery of its own.
  EXPECT_TRUE(pacer.add(ev("sync-progress", {{"current", 3}})));
}

}  // namespace
