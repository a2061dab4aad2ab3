#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <semaphore>
#include <string>
#include <string_view>
#include <vector>

#include "download/matching/candidates.h"
#include "download/slskd/completed_download.h"
#include "download/slskd/soulseek_timings.h"
#include "download/slskd/transfer_entries.h"
#include "download/slskd/transfer_failure.h"
#include "error/result.h"
#include "http/pooled_client.h"
#include "json/depth_limit.h"

namespace orvale_app_lib::download::slskd {

// Limit on one request to the daemon, from connecting to the last body byte.
// The polling loops measure their own limits between requests; this one only
// keeps a daemon that accepts a connection and never answers from holding a
// loop open. A daemon on this machine or the local network answers the status,
// search and transfer requests in well under a second.
inline constexpr std::chrono::seconds kRequestTimeout{10};

// slskd 0.26 lets one search start and two download requests in at a time,
// each limiter taken without waiting: anything past them is refused with 429.
// Every request to one daemon takes its turn here first.
struct DaemonLimiters {
  std::mutex search_start;
  std::counting_semaphore<2> download_request{2};
};

// The handle to one slskd HTTP API. Copies share one client and its pool.
struct Connection {
  std::string base_url;  // "http://{host}:{port}", no trailing slash
  std::string api_key;   // sent as X-API-Key on every request, even when empty
  std::shared_ptr<http::PooledClient> client;
  // Where a local daemon stores finished downloads; empty for a remote one,
  // whose files stay on its own host.
  std::filesystem::path downloads_dir = {};
  // Largest answer read from the daemon; a longer one fails that request.
  std::size_t max_answer_bytes = http::kMaxAnswerBytes;
  // Limit on each request.
  std::chrono::milliseconds request_timeout = kRequestTimeout;
  // Set, for every copy, once the session this connection belongs to has
  // gone (its daemon ended, or it was stopped or replaced): a daemon started
  // since on the same port knows nothing of this one's transfers.
  std::shared_ptr<std::atomic<bool>> retired = std::make_shared<std::atomic<bool>>(false);
  // Shared by every copy, so the tasks of a batch keep to the daemon's limits.
  std::shared_ptr<DaemonLimiters> limiters = std::make_shared<DaemonLimiters>();

  // base_url + path, where path begins with "/api/v0/".
  http::Exchange get(std::string_view path) const;
  http::Exchange post_json(std::string_view path, const nlohmann::json& body) const;

  // The POST of a search start, one at a time; one the daemon refused as busy
  // (429) is asked again after a wait, a bounded number of times.
  http::Exchange post_search_start(const nlohmann::json& body,
                                   const SoulseekTimings& timings) const;
  // The POST of a download request, two at a time, asked again likewise.
  http::Exchange post_download_request(std::string_view path, const nlohmann::json& body,
                                       const SoulseekTimings& timings) const;

  // Starts one search, waits, and reads what the daemon gathered meanwhile.
  Result<std::vector<matching::SearchCandidate>> search_one(
      const std::string& search_text, const SoulseekTimings& timings = {}) const;
  // Requests one file, polls its transfer until it ends and finds the file
  // slskd stored for it; `why`, when given, says what kind of failure an
  // error is.
  Result<CompletedDownload> download(const std::string& username, const std::string& filename,
                                     std::uint64_t size, const std::filesystem::path& staging,
                                     const SoulseekTimings& timings = {},
                                     TransferFailure* why = nullptr) const;
  // The daemon's state text for that file, if it lists one.
  Result<std::optional<std::string>> transfer_state(const std::string& username,
                                                    const std::string& filename) const;
  // What the daemon reports of that file's transfer.
  Result<TransferRecord> transfer_record(const std::string& username,
                                         const std::string& filename) const;
};

// A connection with a client of its own.
Connection make_connection(const std::string& host, std::uint16_t port, std::string api_key);

// The "X-API-Key" header line for a key, also when it is empty.
std::string api_key_header(std::string_view api_key);

// An answer's body read as JSON; a missing key reads as null.
struct JsonBody {
  bool parsed = false;
  nlohmann::json value;
  std::string error;  // the parser's text when not parsed
};
JsonBody parse_body(const std::string& body, std::size_t max_depth = json_read::kMaxJsonDepth);

// True only when `value` is the JSON value true.
bool is_true(const nlohmann::json& value);
// value[key]; null when value is not an object or has no such key.
const nlohmann::json& member(const nlohmann::json& value, std::string_view key);

}  // namespace orvale_app_lib::download::slskd
