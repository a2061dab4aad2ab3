/*
 * Runs the companion yt-dlp as a streamed helper. Its stdout progress lines become percentages for
 * the callback, and its last non-empty stderr line is kept as the failure reason. The runner
 * enforces the silence, line-size and total-time bounds from download_run_limits and reports a
 * crossing as a stopped event. A stall clock here restarts whenever the percentage changes; once
 * it runs out, the process is asked to stop, and that stop comes back as a stopped event marked
 * asked. Success needs exit code 0 and a file found at output.
 */
#include "download/youtube/download_best_audio.h"

#include <optional>
#include <string>

#include "download/finishing/white_space.h"
#include "download/youtube/command_lines.h"
#include "download/youtube/error_line.h"
#include "download/youtube/progress_line.h"
#include "fs/look_up.h"
#include "platform/helper_process.h"
#include "text/utf8_lossy.h"

namespace orvale_app_lib::download::youtube {

namespace {

const std::string kDownloadFailed = "Não foi possível baixar o áudio desse vídeo: ";

}  // namespace

Result<void> download_best_audio(const shell::AppHandle& app, const std::string& query,
                                 const std::filesystem::path& output,
                                 const PercentCallback& on_percent,
                                 std::optional<std::chrono::milliseconds> length,
                                 const YtDlpLimits& limits) {
  auto command = platform::companion_command(app, "yt-dlp");
  if (!command) return AppError("Não foi possível preparar o yt-dlp: " + command.error().message);
  const platform::HelperLimits run_limits = download_run_limits(limits, length);
  // The output path is handed to yt-dlp as text made by text::utf8_lossy from its native form.
  command->args(download_arguments(text::utf8_lossy(output.native()), query)).limits(run_limits);
  auto stream = command->spawn();
  if (!stream) return AppError("Falha ao iniciar o yt-dlp: " + stream.error().message);

  const ProgressLine progress;
  // Only the last error line that is not empty is ever reported.
  std::string last_error_line;
  std::optional<int> exit_code;
  // A download advances when it prints a percentage other than its last.
  std::optional<double> last_percent;
  auto advanced = std::chrono::steady_clock::now();
  bool stop_asked = false;
  while (auto event = (*stream)->next()) {
    switch (event->kind) {
      case platform::HelperEvent::Kind::stdout_line:
        if (auto percent = progress.percentage(text::utf8_lossy(event->data))) {
          // The first percentage always counts as an advance, since last_percent starts empty; a
          // repeated 42.0 does not restart the clock.
          if (percent != last_percent) advanced = std::chrono::steady_clock::now();
          last_percent = percent;
          on_percent(*percent);
        }
        break;
      case platform::HelperEvent::Kind::stderr_line: {
        const std::string decoded = text::utf8_lossy(event->data);
        if (const auto line = trim_white_space(decoded); !line.empty()) last_error_line = line;
        break;
      }
      case platform::HelperEvent::Kind::stopped:
        // Only this function asks for a stop, so an asked crossing is reported as a stall.
        if (event->crossed == platform::HelperLimit::asked)
          return AppError(kDownloadFailed + stall_text(limits.stall));
        return AppError(kDownloadFailed + crossing_text(event->crossed, run_limits));
      case platform::HelperEvent::Kind::error:
        // The process runs on by itself; the stream keeps draining it.
        return AppError("Erro ao executar o yt-dlp: " + event->data);
      case platform::HelperEvent::Kind::terminated:
        exit_code = event->exit_code;
        break;
    }
    // Checked only when an event arrives. stop_asked keeps stop from being called again while the
    // stream drains.
    if (!stop_asked && std::chrono::steady_clock::now() - advanced > limits.stall) {
      (*stream)->stop();
      stop_asked = true;
    }
  }
  // Without a terminated event exit_code stays empty. A look-up that finds no file but did not
  // fail falls through to the stderr reason.
  if (exit_code == 0) {
    const fs::LookUp written = fs::look_up(output);
    if (written.is(fs::Kind::file)) return {};
    // Its answer that it wrote the file cannot be checked: say why.
    if (written.failed()) return AppError(kDownloadFailed + written.cause().message);
  }
  return AppError(kDownloadFailed + (last_error_line.empty() ? kUnknownReason : last_error_line));
}

}  // namespace orvale_app_lib::download::youtube
