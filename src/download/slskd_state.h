#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/child_process.h"

namespace orvale_app_lib::download {

// The handle to one slskd HTTP API.
struct Connection {
  std::string base_url;
  std::string api_key;
};

// One running (child present) or attached (no child) daemon.
struct SlskdSession {
  std::unique_ptr<platform::ChildProcess> child;
  Connection connection;
};

// The one shared holder of at most one session, for the life of the process.
class SlskdState {
 public:
  // Takes the session out; kills and reaps a local daemon while holding the
  // lock. Never fails; a second call finds nothing.
  void stop();

  void store(SlskdSession session);
  bool has_session() const;

 private:
  mutable std::mutex session_mu_;
  std::optional<SlskdSession> session_;
};

}  // namespace orvale_app_lib::download
