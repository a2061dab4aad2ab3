// slskd's searches: POST /api/v0/searches, GET /api/v0/searches[/{id}[/responses]].
// Answers come from the stand-in's catalogue at once; the search then counts
// as completed. Starting one takes slskd's search limiter.
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "devservice/slskd/answers.h"
#include "devservice/slskd/catalogue.h"
#include "devservice/slskd/daemon.h"
#include "devservice/slskd/dotnet_json.h"
#include "devservice/slskd/routes.h"

namespace orvale_slskd_standin {

namespace {

using OJson = nlohmann::ordered_json;

// slskd's Search.File, nulls left out as its API does.
OJson file_json(const SharedFile& f) {
  // ordered_json keeps keys in insertion order, so fields come out in the order they are set here
  // rather than sorted.
  OJson j;
  if (f.bit_depth) j["bitDepth"] = *f.bit_depth;
  if (f.bit_rate) j["bitRate"] = *f.bit_rate;
  j["code"] = 1;
  j["extension"] = f.extension;
  j["filename"] = f.filename;
  // Only mp3 files carry isVariableBitRate, and here it is always false.
  if (f.extension == "mp3") j["isVariableBitRate"] = false;
  if (f.length) j["length"] = *f.length;
  if (f.sample_rate) j["sampleRate"] = *f.sample_rate;
  j["size"] = f.size();
  j["isLocked"] = false;
  return j;
}

// One slskd Search.Response per peer with matching files.
OJson responses_for(const std::string& text, int response_limit, int file_limit, int token) {
  // Walks the peers in catalogue order. response_limit caps how many peers answer; file_limit caps
  // the files across all of them. With fileLimit 3 and a first peer matching 5 files, one response
  // of 3 files comes back and the walk stops at the next peer.
  OJson responses = OJson::array();
  int files_left = file_limit;
  for (const Peer& peer : standin_catalogue().peers) {
    if (static_cast<int>(responses.size()) >= response_limit || files_left <= 0) break;
    OJson files = OJson::array();
    for (const SharedFile& f : peer.files)
      if (files_left > 0 && matches_search(text, f.filename)) {
        files.push_back(file_json(f));
        --files_left;
      }
    // A peer with no match gives no response and uses none of response_limit.
    if (files.empty()) continue;
    OJson r;
    r["fileCount"] = files.size();
    r["files"] = std::move(files);
    r["hasFreeUploadSlot"] = peer.has_free_upload_slot;
    r["lockedFileCount"] = 0;
    r["lockedFiles"] = OJson::array();
    r["queueLength"] = peer.queue_length;
    r["token"] = token;
    r["uploadSpeed"] = peer.upload_speed;
    r["username"] = peer.username;
    responses.push_back(std::move(r));
  }
  return responses;
}

struct Search {
  std::string id;
  std::string text;
  int token = 0;
  std::string started_at;
  std::string ended_at;
  OJson responses;
};

// slskd's Search record; `state` is what it reports right after starting,
// and once the search is over.
OJson search_json(const Search& s, bool started_now) {
  std::size_t files = 0;
  // Files are counted across all stored responses for the completed record's fileCount.
  for (const auto& r : s.responses) files += r["files"].size();
  OJson j;
  // The answer to the POST reports InProgress with zero counts and no endedAt, although the
  // responses are already stored. Every later read reports "Completed, TimedOut" with the real
  // counts. The record's own responses array is always empty; responses come only through the
  // /responses route.
  if (!started_now) j["endedAt"] = s.ended_at;
  j["fileCount"] = started_now ? 0 : files;
  j["id"] = s.id;
  j["isComplete"] = !started_now;
  j["lockedFileCount"] = 0;
  j["responseCount"] = started_now ? 0 : s.responses.size();
  j["responses"] = OJson::array();
  j["searchText"] = s.text;
  j["startedAt"] = s.started_at;
  j["state"] = started_now ? "InProgress" : "Completed, TimedOut";
  j["token"] = s.token;
  return j;
}

int int_or(const nlohmann::json& body, const char* key, int fallback) {
  auto it = body.find(key);
  // A missing key, or a value that is not an integer (a string, a fraction), gives the fallback.
  return it != body.end() && it->is_number_integer() ? it->get<int>() : fallback;
}

// Shared by the three handlers through a shared_ptr that each lambda captures, so it lives as long
// as the handlers do.
struct SearchBook {
  Admission admission;
  std::mutex mu;
  std::map<std::string, Search> searches;
  int next_token = 1;
};

}  // namespace

void add_search_routes(Daemon& daemon) {
  auto book = std::make_shared<SearchBook>();
  // The hold is the scenario's operation_time, zero unless slow_operations sets it.
  book->admission = {&daemon.limiters().search_start, daemon.scenario().operation_time};
  auto& server = daemon.server();

  server.Post("/api/v0/searches", [book](const httplib::Request& req, httplib::Response& res) {
    nlohmann::json body;
    // Malformed JSON gets ASP.NET's 400 problem details, as does a body that is not an object.
    try {
      body = nlohmann::json::parse(req.body);
    } catch (const nlohmann::json::exception&) {
      return problem_answer(res, 400);
    }
    if (!body.is_object()) return problem_answer(res, 400);
    auto text = body.find("searchText");
    // Text made only of whitespace counts as empty.
    if (text == body.end() || !text->is_string() ||
        text->get<std::string>().find_first_not_of(" \t\r\n") == std::string::npos)
      return text_answer(res, 400, "SearchText may not be null or empty");
    std::string id = new_guid();
    // An explicit null id is treated as absent and a new GUID is used; any other value that is not
    // GUID text is a 400.
    if (auto given = body.find("id"); given != body.end() && !given->is_null()) {
      if (!given->is_string() || !is_guid(given->get<std::string>()))
        return problem_answer(res, 400);
      id = given->get<std::string>();
    }

    // Past the request's validation, as slskd takes it: one search starts at a time.
    const LimitedWork work = book->admission.enter();
    if (!work.admitted()) return busy_answer(res);
    std::lock_guard lock(book->mu);
    // A duplicate id is refused with 409 while the permit is still held.
    if (book->searches.contains(id))
      return text_answer(res, 409, "A search with id " + id + " already exists");
    Search s;
    s.id = id;
    s.text = text->get<std::string>();
    // Tokens start at 1 and rise by one per search; mu is held, so none repeats.
    s.token = book->next_token++;
    s.started_at = dotnet_time(std::chrono::system_clock::now());
    s.ended_at = s.started_at;
    s.responses = responses_for(s.text, int_or(body, "responseLimit", 100),
                                int_or(body, "fileLimit", 10'000), s.token);
    // The answer is built before emplace moves the search into the map.
    json_answer(res, search_json(s, true));
    book->searches.emplace(id, std::move(s));
  });

  server.Get("/api/v0/searches", [book](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(book->mu);
    OJson all = OJson::array();
    // Every stored search is listed as completed, in the map's order by id.
    for (const auto& [id, s] : book->searches) all.push_back(search_json(s, false));
    json_answer(res, all);
  });

  // One route serves both the record and its responses; group 2 is non-empty only when the
  // /responses suffix is present.
  server.Get(R"(/api/v0/searches/([^/]+)(/responses)?)", [book](const httplib::Request& req,
                                                                httplib::Response& res) {
    const std::string id = req.matches[1];
    // Text that is not a GUID gets a plain-text 400; a well-formed but unknown id gets a bare 404.
    if (!is_guid(id)) return text_answer(res, 400, "The value is not a valid Guid.");
    std::lock_guard lock(book->mu);
    auto it = book->searches.find(id);
    if (it == book->searches.end()) {
      res.status = 404;
      return;
    }
    const bool responses = req.matches[2].length() > 0;
    const OJson answer = responses ? it->second.responses : search_json(it->second, false);
    json_answer(res, answer);
  });
}

}  // namespace orvale_slskd_standin
