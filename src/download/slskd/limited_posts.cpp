// The two requests slskd 0.26 guards with limiters (SearchesController's
// SemaphoreSlim(1, 1), TransfersController's SemaphoreSlim(2, 2), each taken
// with Wait(0)): one daemon gets no more at once from this program, and one
// it refused as busy is asked again.
#include <thread>

#include "download/slskd/connection.h"

namespace orvale_app_lib::download::slskd {

namespace {

constexpr long kBusy = 429;

// Sends until the daemon takes the request or the attempts run out; `send`
// gives its turn back before each wait.
template <class Send>
http::Exchange asked_again_while_busy(const SoulseekTimings& timings, Send send) {
  http::Exchange answer;
  for (int attempt = 1;; ++attempt) {
    answer = send();
    if (answer.no_answer || answer.status != kBusy || attempt >= timings.busy_attempts)
      return answer;
    std::this_thread::sleep_for(timings.busy_wait);
  }
}

}  // namespace

http::Exchange Connection::post_search_start(const nlohmann::json& body,
                                             const SoulseekTimings& timings) const {
  return asked_again_while_busy(timings, [&] {
    std::lock_guard turn(limiters->search_start);
    return post_json("/api/v0/searches", body);
  });
}

http::Exchange Connection::post_download_request(std::string_view path, const nlohmann::json& body,
                                                 const SoulseekTimings& timings) const {
  return asked_again_while_busy(timings, [&] {
    limiters->download_request.acquire();
    struct Release {
      std::counting_semaphore<2>& s;
      ~Release() { s.release(); }
    } release{limiters->download_request};
    return post_json(path, body);
  });
}

}  // namespace orvale_app_lib::download::slskd
