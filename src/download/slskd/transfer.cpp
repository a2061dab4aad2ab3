// Soulseek downloads through slskd: POST /api/v0/transfers/downloads/{user},
// then polls GET on the same path until the file's transfer ends.
#include <thread>

#include "download/slskd/connection.h"
#include "download/slskd/local_destination.h"
#include "download/slskd/local_name_turn.h"
#include "download/slskd/locate_completed_file.h"
#include "download/slskd/slskd_state.h"
#include "download/slskd/transfer_entries.h"
#include "download/slskd/urlencoding_component.h"
#include "fs/look_up.h"
#include "http/reason_phrase.h"

namespace orvale_app_lib::download::slskd {

namespace stdfs = std::filesystem;

namespace {

bool contains(const std::string& text, const char* word) {
  return text.find(word) != std::string::npos;
}

// slskd's final dispositions besides Succeeded (its TransferStates flags).
bool is_failed(const std::string& state) {
  for (const char* word : {"Errored", "Cancelled", "Rejected", "TimedOut", "Aborted"})
    if (contains(state, word)) return true;
  return false;
}

bool is_succeeded(const std::optional<std::string>& state) {
  return state && contains(*state, "Completed") && contains(*state, "Succeeded");
}

std::string downloads_path(const std::string& username) {
  return "/api/v0/transfers/downloads/" + urlencoding_component(username);
}

Result<CompletedDownload> failure(TransferFailure* why, TransferFailure kind, std::string text) {
  if (why) *why = kind;
  return AppError(std::move(text));
}

}  // namespace

Result<TransferRecord> Connection::transfer_record(const std::string& username,
                                                   const std::string& filename) const {
  const http::Exchange answer = get(downloads_path(username));
  if (answer.no_answer || answer.body_error) {
    return AppError("Falha ao consultar transferência no Soulseek: " +
                    answer.no_answer.value_or(answer.body_error.value_or("")));
  }
  const JsonBody body = parse_body(answer.body);
  if (!body.parsed) return AppError("Resposta inesperada do slskd: " + body.error);
  return find_transfer_record(body.value, filename);
}

Result<std::optional<std::string>> Connection::transfer_state(const std::string& username,
                                                              const std::string& filename) const {
  ORVALE_ASSIGN(TransferRecord record, transfer_record(username, filename));
  return std::move(record.state);
}

Result<CompletedDownload> Connection::download(const std::string& username,
                                               const std::string& filename, std::uint64_t size,
                                               const stdfs::path& staging,
                                               const SoulseekTimings& timings,
                                               TransferFailure* why) const {
  // A local daemon writes below its downloads folder; for a remote one the
  // file is on its host and only the staging folder can be searched.
  const stdfs::path root = downloads_dir.empty() ? staging : downloads_dir;
  // The one folder slskd stores this file in; nothing elsewhere is this
  // download's, whatever its name.
  const std::optional<LocalDestination> local = local_destination(filename);
  const std::optional<stdfs::path> folder =
      local ? std::optional(local->folder.empty() ? root : root / local->folder) : std::nullopt;
  std::optional<LocalNameTurn> turn;
  if (folder) turn.emplace((*folder / local->name).string());

  // The folder is this download's own only when it was seen not to be there
  // before the request: one that could not be looked at is left alone.
  const bool folder_was_there = folder && !fs::look_up(*folder, fs::Links::keep).absent();
  SoughtFile sought;
  if (local) {
    sought.name = local->name;
    auto before = stamps_of_files_named(*folder, local->name);
    // Without what was there, no file could be told for this download's.
    if (!before) return failure(why, TransferFailure::folder_unreadable, before.error().message);
    sought.before = std::move(*before);
  }
  // Nothing written before the request can be this download. File times
  // come from the kernel's coarse clock (a tick behind the wall clock) and
  // some file systems keep whole seconds only, so the bound is taken before
  // the request, on the whole second, less one.
  sought.earliest = std::chrono::floor<std::chrono::seconds>(stdfs::file_time_type::clock::now()) -
                    std::chrono::seconds(1);

  const nlohmann::json request = nlohmann::json::array({{{"filename", filename}, {"size", size}}});
  const http::Exchange queued = post_download_request(downloads_path(username), request, timings);
  if (queued.no_answer) {
    return failure(why, TransferFailure::no_answer,
                   "Falha ao enfileirar download no Soulseek: " + *queued.no_answer);
  }
  if (!queued.success()) {
    return failure(why, TransferFailure::refused,
                   "Soulseek recusou o download de '" + filename + "' de " + username + " (" +
                       http::status_text(queued.status) + ").");
  }

  const auto deadline = std::chrono::steady_clock::now() + timings.transfer_deadline;
  std::optional<std::chrono::steady_clock::time_point> file_give_up;
  std::vector<stdfs::path> found;
  for (;;) {
    if (retired->load()) {
      return failure(why, TransferFailure::stopped,
                     "O slskd parou durante o download de '" + filename + "' de " + username + ".");
    }
    const auto record = transfer_record(username, filename);
    if (!record) return failure(why, TransferFailure::no_answer, record.error().message);
    const auto now = std::chrono::steady_clock::now();
    // slskd reports the transfer done a moment before it moves the file out
    // of its incomplete folder, and may write the final byte count a moment
    // after: the record is read again on every look.
    if (is_succeeded(record->state)) {
      if (!file_give_up) file_give_up = now + timings.file_wait;
      sought.bytes = record->bytes_transferred;
      if (folder) {
        auto located = locate_completed_file(*folder, sought);
        if (!located)
          return failure(why, TransferFailure::folder_unreadable, located.error().message);
        found = std::move(*located);
      }
      if (found.size() == 1) {
        CompletedDownload done{found.front(), {}};
        if (!folder_was_there) done.created_folder = *folder;
        return done;
      }
      if (now >= *file_give_up) break;
    } else if (record->state && is_failed(*record->state)) {
      return failure(why, TransferFailure::failed,
                     "Download de '" + filename + "' de " + username + " falhou no Soulseek (" +
                         *record->state + ").");
    } else if (now >= deadline) {
      return failure(
          why, TransferFailure::unfinished,
          "Download de '" + filename + "' de " + username + " não terminou a tempo no Soulseek.");
    }
    std::this_thread::sleep_for(timings.poll_interval);
  }
  const stdfs::path searched = downloads_dir.empty() ? root : folder.value_or(root);
  if (found.size() > 1) {
    return failure(why, TransferFailure::file_missing,
                   "O Soulseek reportou o download de '" + filename + "' como concluído, mas " +
                       searched.string() +
                       " tem mais de um arquivo que pode ser o dele; nenhum foi usado.");
  }
  return failure(why, TransferFailure::file_missing,
                 "O Soulseek reportou o download de '" + filename +
                     "' como concluído, mas o arquivo não foi encontrado em " + searched.string() +
                     ".");
}

Result<CompletedDownload> SlskdState::download(const std::string& username,
                                               const std::string& filename, std::uint64_t size,
                                               const stdfs::path& staging,
                                               const SoulseekTimings& timings,
                                               TransferFailure* why) const {
  auto c = connection();
  if (!c) {
    if (why) *why = daemon_stopped() ? TransferFailure::stopped : TransferFailure::no_answer;
    return std::move(c).error();
  }
  TransferFailure failure = TransferFailure::no_answer;
  auto done = c->download(username, filename, size, staging, timings, &failure);
  if (!done && failure == TransferFailure::no_answer && has_gone(*c))
    failure = TransferFailure::stopped;
  if (why) *why = failure;
  return done;
}

}  // namespace orvale_app_lib::download::slskd
