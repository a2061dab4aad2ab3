/*
 * Builds and sends the library upload after a sync. push_after_sync first takes an access token,
 * then turns each crate's listed tracks into payloads and sends them all in one PUT body. Tracks
 * that paths cannot lead to a file, or that build_track_payload drops, are skipped.
 * start_upload_after_sync runs this on a detached task that owns its inputs. Any failure or thrown
 * exception becomes one standard-error line, so the sync never sees the result.
 */
#include "library/library_upload.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "http/service_call.h"
#include "library/library_track_payload.h"
#include "shell/async_runtime.h"

namespace orvale_app_lib::library {

Result<void> push_after_sync(account::AccountState& state, const std::vector<SyncedCrate>& crates,
                             const serato::crate_file::CratePaths& paths,
                             std::chrono::milliseconds timeout) {
  ORVALE_ASSIGN(auto token, state.access_token());

  auto tracks = nlohmann::ordered_json::array();
  for (const auto& crate : crates) {
    for (const auto& path : crate.tracks) {
      const auto file = paths.file_of(path);
      if (!file) continue;
      // A track listed by two crates is sent twice, each time with that crate's source_path.
      if (auto payload = build_track_payload(path, *file, crate.source_path)) {
        tracks.push_back(library_track_to_service(*payload));
      }
    }
  }

  http::Request request;
  request.method = http::Method::put;
  request.path = "/library/tracks";
  request.bearer = std::move(token);
  nlohmann::ordered_json body;
  body["tracks"] = std::move(tracks);
  request.json_body = body.dump();
  request.timeout = timeout;

  http::Client client(state.service());
  auto sent = http::call_without_payload(client, std::move(request));
  if (!sent.ok()) {
    return http::to_error(sent.failure(), {"Falha ao enviar a biblioteca: {}",
                                           "O servidor recusou o envio da biblioteca ({}).", ""});
  }
  return {};
}

std::string upload_failure_line(const AppError& error) {
  return "Falha ao enviar a biblioteca para o backend (melhor esforço, sync não afetado): " +
         error.message + "\n";
}

void start_upload_after_sync(std::shared_ptr<account::AccountState> state,
                             std::vector<SyncedCrate> crates,
                             serato::crate_file::CratePaths paths) {
  async_runtime::spawn_detached(
      [state = std::move(state), crates = std::move(crates), paths = std::move(paths)] {
        Result<void> pushed;
        // An exception is turned into an AppError here so that it gets the same standard-error
        // report as a returned failure.
        try {
          pushed = push_after_sync(*state, crates, paths);
        } catch (const std::exception& e) {
          pushed = AppError(e.what());
        }
        if (!pushed) {
          const std::string line = upload_failure_line(pushed.error());
          std::fwrite(line.data(), 1, line.size(), stderr);
          std::fflush(stderr);
        }
      });
}

}  // namespace orvale_app_lib::library
