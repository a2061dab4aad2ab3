#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "download/slskd/connect_config.h"
#include "download/slskd/connect_options.h"
#include "download/slskd/connect_phase.h"
#include "download/slskd/connection.h"
#include "download/slskd/search_failure.h"
#include "error/result.h"
#include "platform/child_process.h"
#include "shell/app_handle.h"

namespace orvale_app_lib::download::slskd {

// One running (child present) or attached (no child) daemon.
struct SlskdSession {
  std::unique_ptr<platform::ChildProcess> child;
  Connection connection;
};

// The one shared holder of at most one session, for the life of the process.
// The lock is held only to read, take or replace the session, and by stop
// while it kills and reaps a local daemon; never across a request.
class SlskdState {
 public:
  // A copy of the stored session's connection, sharing its client. A local
  // daemon that has ended (killed, crashed) leaves no session behind.
  Result<Connection> connection() const;
  // Takes the session out; kills and reaps a local daemon while holding the
  // lock. Never fails; a second call finds nothing.
  void stop();
  // Asks the daemon whether it is logged in; changes nothing.
  Result<void> test_connection() const;
  // Tries the search texts in order; the first that finds anything answers.
  // `why`, when given, says what kind of failure an error is.
  Result<std::vector<matching::SearchCandidate>> search(const std::vector<std::string>& texts,
                                                        const SoulseekTimings& timings = {},
                                                        SearchFailure* why = nullptr) const;
  Result<CompletedDownload> download(const std::string& username, const std::string& filename,
                                     std::uint64_t size, const std::filesystem::path& staging,
                                     const SoulseekTimings& timings = {},
                                     TransferFailure* why = nullptr) const;

  // Installs, starts or attaches a daemon and waits until it is logged in.
  Result<void> connect(const shell::AppHandle& app, SlskdConnectConfig config,
                       const ProgressReporter& on_progress, const ConnectOptions& options = {});
  // Connects without reports unless a session is stored whose daemon is
  // remote (in whatever state) or still running and answering on its port.
  Result<void> ensure_connected(const shell::AppHandle& app, const ConnectOptions& options = {});

  // Stores a session; a replaced session's daemon is killed as its handle
  // goes, without waiting for it.
  void replace(SlskdSession session);
  bool has_session() const;
  // False when no session is stored, or its local daemon has ended or gives
  // no answer on its port; a remote daemon's session always serves.
  bool session_serves() const;
  // True once the local daemon of the last stored session ended on its own
  // (killed, crashed), until a session is stored again.
  bool daemon_stopped() const;
  // The pid of the stored session's local daemon, if it has one.
  std::optional<int> daemon_pid() const;

 private:
  // Stops the stored session, installs when needed, starts the daemon and
  // stores its session.
  Result<Connection> connect_local(const shell::AppHandle& app, const SlskdConnectConfig& config,
                                   const ProgressReporter& on_progress,
                                   const ConnectOptions& options);

  // Whether the daemon behind `c` has gone: a request it left unanswered may
  // be the first sign of its end, seen a moment later.
  bool has_gone(const Connection& c) const;

  // Takes out a stored session whose local daemon has ended; called with the
  // lock held, the ended process is reaped by the caller outside it.
  std::optional<SlskdSession> take_ended_session() const;

  // Why the daemon is gone, in a row's terms: a daemon that restarted itself
  // with another API key answers on its port and refuses ours.
  SearchFailure why_stopped() const;

  mutable std::mutex session_mu_;
  // Lookups drop an ended daemon's session, so they change it too.
  mutable std::optional<SlskdSession> session_;
  mutable bool daemon_stopped_ = false;
  // The connection of the local daemon that ended on its own, while
  // daemon_stopped_ holds.
  mutable std::optional<Connection> ended_connection_;
};

}  // namespace orvale_app_lib::download::slskd
