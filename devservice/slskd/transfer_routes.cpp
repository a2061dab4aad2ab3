// slskd's downloads: POST and GET /api/v0/transfers/downloads/{username},
// GET /api/v0/transfers/downloads. A download request takes slskd's
// download limiter.
#include <nlohmann/json.hpp>

#include "devservice/slskd/answers.h"
#include "devservice/slskd/catalogue.h"
#include "devservice/slskd/daemon.h"
#include "devservice/slskd/dotnet_json.h"
#include "devservice/slskd/routes.h"
#include "devservice/slskd/transfer_book.h"

namespace orvale_slskd_standin {

// Builds one TransferBook and shares it through a shared_ptr that each of the three handlers
// captures, so the book outlives registration and every route reads and writes the same downloads.
void add_transfer_routes(Daemon& daemon) {
  auto book = std::make_shared<TransferBook>(
      standin_catalogue(), daemon.options().downloads_dir, daemon.options().incomplete_dir,
      daemon.scenario().move_delay, daemon.scenario().move_after_polls);
  auto& server = daemon.server();
  // One Admission wraps the download-request limiter and the scenario's operation time; it is
  // copied into the POST handler, so every download request draws on the same limiter.
  const Admission admission{&daemon.limiters().download_request, daemon.scenario().operation_time};

  // The regex capture in matches[1] is the username; whatever follows the prefix, slashes
  // included, becomes that name.
  server.Post(R"(/api/v0/transfers/downloads/(.+))", [book, admission](const httplib::Request& req,
                                                                       httplib::Response& res) {
    nlohmann::json body;
    try {
      body = nlohmann::json::parse(req.body);
    } catch (const nlohmann::json::exception&) {
      res.status = 400;
      return;
    }
    if (!body.is_array()) {
      res.status = 400;
      return;
    }
    // Every entry is checked before any is queued, so one malformed entry or refused name anywhere
    // in the array rejects the whole request with nothing enqueued.
    for (const auto& r : body) {
      auto name = r.is_object() ? r.find("filename") : r.end();
      if (!r.is_object() || name == r.end() || !name->is_string()) {
        res.status = 400;
        return;
      }
      if (TransferBook::is_refused_name(name->get<std::string>())) {
        return text_answer(
            res, 400,
            "One or more files in the request contain a dangerous path traversal segment");
      }
    }
    // Past the request's checks, as slskd takes it: two requests at a time.
    const LimitedWork work = admission.enter();
    // A request the limiter turns away gets the busy answer and queues nothing.
    if (!work.admitted()) return busy_answer(res);
    for (const auto& r : body) {
      auto size = r.find("size");
      // A missing or non-integer size is queued as 0.
      book->enqueue(req.matches[1], r["filename"].get<std::string>(),
                    size != r.end() && size->is_number_integer() ? size->get<std::int64_t>() : 0);
    }
    // Success is a bare 201 with no body.
    res.status = 201;
  });

  server.Get(R"(/api/v0/transfers/downloads/(.+))",
             [book](const httplib::Request& req, httplib::Response& res) {
               auto user = book->user_downloads(req.matches[1]);
               // The book reports no downloads for this user, so the answer is a 404 problem
               // rather than an empty list.
               if (!user) return problem_answer(res, 404);
               json_answer(res, *user);
             });

  server.Get("/api/v0/transfers/downloads",
             [book](const httplib::Request&, httplib::Response& res) {
               json_answer(res, book->all_downloads());
             });
}

}  // namespace orvale_slskd_standin
