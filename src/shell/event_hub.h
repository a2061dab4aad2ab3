#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace orvale_app_lib::shell {

// Page-side listeners by event name; an emit reaches the ids registered at
// that moment.
class EventHub {
 public:
  std::uint64_t listen(const std::string& event);
  void unlisten(const std::string& event, std::uint64_t id);
  std::vector<std::uint64_t> listeners(const std::string& event) const;

 private:
  mutable std::mutex mu_;
  std::uint64_t next_id_ = 1;
  std::map<std::string, std::vector<std::uint64_t>> listeners_;
};

}  // namespace orvale_app_lib::shell
