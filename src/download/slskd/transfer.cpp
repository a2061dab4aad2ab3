// Soulseek downloads through slskd: POST /api/v0/transfers/downloads/{user},
// then polls GET on the same path until the file's transfer ends.
#include <thread>

#include "download/slskd/connection.h"
#include "download/slskd/locate_completed_file.h"
#include "download/slskd/slskd_state.h"
#include "download/slskd/transfer_entries.h"
#include "download/slskd/urlencoding_component.h"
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

// slskd stores a finished download as <downloads>/<remote parent>/<name>.
// The parent is the peer's text: only a plain folder name is looked at, and
// never through a link.
std::optional<stdfs::path> own_folder(const stdfs::path& root, std::string_view remote) {
  const std::size_t cut = remote.find_last_of("/\\");
  if (cut == std::string_view::npos) return std::nullopt;
  std::string_view parent = remote.substr(0, cut);
  const std::size_t start = parent.find_last_of("/\\");
  if (start != std::string_view::npos) parent.remove_prefix(start + 1);
  if (parent.empty() || parent == "." || parent == ".." ||
      parent.find('\0') != std::string_view::npos)
    return std::nullopt;
  return root / stdfs::path(std::string(parent));
}

bool is_link(const stdfs::path& path) {
  std::error_code ec;
  return stdfs::is_symlink(stdfs::symlink_status(path, ec));
}

// The finished file in this download's own folder, else anywhere below the
// root; never through a link.
std::optional<stdfs::path> look_for_file(const stdfs::path& root,
                                         const std::optional<stdfs::path>& folder,
                                         std::string_view filename,
                                         stdfs::file_time_type earliest) {
  std::optional<stdfs::path> file;
  if (folder && !is_link(*folder)) file = locate_completed_file(*folder, filename, earliest);
  if (!file) file = locate_completed_file(root, filename, earliest);
  return file;
}

std::string downloads_path(const std::string& username) {
  return "/api/v0/transfers/downloads/" + urlencoding_component(username);
}

}  // namespace

Result<std::optional<std::string>> Connection::transfer_state(const std::string& username,
                                                              const std::string& filename) const {
  const http::Exchange answer = get(downloads_path(username));
  if (answer.no_answer || answer.body_error) {
    return AppError("Falha ao consultar transferência no Soulseek: " +
                    answer.no_answer.value_or(answer.body_error.value_or("")));
  }
  const JsonBody body = parse_body(answer.body);
  if (!body.parsed) return AppError("Resposta inesperada do slskd: " + body.error);
  return find_transfer_state(body.value, filename);
}

Result<CompletedDownload> Connection::download(const std::string& username,
                                               const std::string& filename, std::uint64_t size,
                                               const stdfs::path& staging,
                                               const SoulseekTimings& timings) const {
  // A local daemon writes below its downloads folder; for a remote one the
  // file is on its host and only the staging folder can be searched.
  const stdfs::path root = downloads_dir.empty() ? staging : downloads_dir;
  const std::optional<stdfs::path> folder = own_folder(root, filename);
  std::error_code ec;
  const bool folder_was_there = folder && stdfs::exists(stdfs::symlink_status(*folder, ec));
  // Nothing written before the request can be this download. File times
  // come from the kernel's coarse clock (a tick behind the wall clock) and
  // some file systems keep whole seconds only, so the bound is taken before
  // the request, on the whole second, less one.
  const auto earliest =
      std::chrono::floor<std::chrono::seconds>(stdfs::file_time_type::clock::now()) -
      std::chrono::seconds(1);

  const nlohmann::json request = nlohmann::json::array({{{"filename", filename}, {"size", size}}});
  const http::Exchange queued = post_json(downloads_path(username), request);
  if (queued.no_answer)
    return AppError("Falha ao enfileirar download no Soulseek: " + *queued.no_answer);
  if (!queued.success()) {
    return AppError("Soulseek recusou o download de '" + filename + "' de " + username + " (" +
                    http::status_text(queued.status) + ").");
  }

  const auto deadline = std::chrono::steady_clock::now() + timings.transfer_deadline;
  for (;;) {
    ORVALE_ASSIGN(const std::optional<std::string> state, transfer_state(username, filename));
    if (state && contains(*state, "Completed") && contains(*state, "Succeeded")) {
      const auto give_up = std::chrono::steady_clock::now() + timings.file_wait;
      std::optional<stdfs::path> file = look_for_file(root, folder, filename, earliest);
      while (!file && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(timings.poll_interval);
        file = look_for_file(root, folder, filename, earliest);
      }
      if (!file) {
        return AppError("O Soulseek reportou o download de '" + filename +
                        "' como concluído, mas o arquivo não foi encontrado em " + root.string() +
                        ".");
      }
      CompletedDownload done{*file, {}};
      if (folder && !folder_was_there && file->parent_path() == *folder)
        done.created_folder = *folder;
      return done;
    }
    if (state && is_failed(*state)) {
      return AppError("Download de '" + filename + "' de " + username + " falhou no Soulseek (" +
                      *state + ").");
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return AppError("Download de '" + filename + "' de " + username +
                      " não terminou a tempo no Soulseek.");
    }
    std::this_thread::sleep_for(timings.poll_interval);
  }
}

Result<CompletedDownload> SlskdState::download(const std::string& username,
                                               const std::string& filename, std::uint64_t size,
                                               const stdfs::path& staging,
                                               const SoulseekTimings& timings) const {
  ORVALE_ASSIGN(const Connection c, connection());
  return c.download(username, filename, size, staging, timings);
}

}  // namespace orvale_app_lib::download::slskd
