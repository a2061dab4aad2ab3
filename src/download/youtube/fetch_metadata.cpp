/*
 * Runs yt-dlp to completion with the metadata arguments, capturing its output under
 * metadata_run_limits. The result is then classified in order: a silence crossing, any other
 * crossing, a non-zero exit. Only after all three pass is stdout parsed by read_metadata_output.
 */
#include "download/youtube/fetch_metadata.h"

#include "download/youtube/command_lines.h"
#include "download/youtube/error_line.h"
#include "platform/helper_process.h"
#include "text/utf8_lossy.h"

namespace orvale_app_lib::download::youtube {

Result<VideoMetadata> fetch_metadata(const shell::AppHandle& app, const std::string& query,
                                     const YtDlpLimits& limits) {
  auto command = platform::companion_command(app, "yt-dlp");
  if (!command) return AppError("Não foi possível preparar o yt-dlp: " + command.error().message);
  const platform::HelperLimits run_limits = metadata_run_limits(limits);
  command->args(metadata_arguments(query)).limits(run_limits);
  auto output = command->output();
  if (!output) return AppError("Falha ao executar o yt-dlp: " + output.error().message);
  // Silence is checked first so it gets its own message.
  if (output->crossed == platform::HelperLimit::silence) {
    return AppError("yt-dlp não conseguiu ler informações desse link: " +
                    crossing_text(platform::HelperLimit::silence, run_limits));
  }
  // The line and output bounds are both metadata_bytes, so either crossing is reported as the
  // output bound.
  if (output->crossed) {
    // A line of its own past the bound is an answer past it too.
    return AppError("Resposta inesperada do yt-dlp: " +
                    crossing_text(platform::HelperLimit::output, run_limits));
  }
  if (output->exit_code != 0) {
    // The reason is the first non-blank stderr line, or kUnknownReason.
    return AppError("yt-dlp não conseguiu ler informações desse link: " +
                    first_meaningful_line(text::utf8_lossy(output->stderr_bytes)));
  }
  return read_metadata_output(text::utf8_lossy(output->stdout_bytes));
}

}  // namespace orvale_app_lib::download::youtube
