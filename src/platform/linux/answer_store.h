#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace orvale_app_lib::platform {

// Where the page fetches a kept answer, the answer's number after it.
inline constexpr const char* kKeptAnswerPath = "/answers/";

// Answers too large to hand the page inside a script, kept by number until
// the page fetches each, once. A script's text stays in the web process's
// code cache with its string, copy upon copy of every large answer; a fetched
// body is only the text the page reads. On the main thread.
class AnswerStore {
 public:
  void keep(std::uint64_t id, std::string json) { kept_[id] = std::move(json); }
  std::optional<std::string> take(std::uint64_t id);
  // A new page claims none of the answers numbered before `id`.
  void drop_before(std::uint64_t id) { kept_.erase(kept_.begin(), kept_.lower_bound(id)); }

 private:
  std::map<std::uint64_t, std::string> kept_;
};

}  // namespace orvale_app_lib::platform
