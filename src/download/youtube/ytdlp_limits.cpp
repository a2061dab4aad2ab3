/*
 * Turns YtDlpLimits into the runner's HelperLimits for each kind of run, and tells in Portuguese
 * why a run was ended, with durations and sizes in whole units. The run-time message reads the
 * same HelperLimits the run was given, so the number shown is the bound applied.
 */
#include "download/youtube/ytdlp_limits.h"

#include <algorithm>
#include <limits>

namespace orvale_app_lib::download::youtube {

namespace {

std::string counted(long long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "3 minutos", "45 segundos": whole minutes when it is some, else seconds
// rounded up.
std::string duration_text(std::chrono::milliseconds d) {
  // Rounded up: 90500 ms gives "91 segundos", 180000 ms gives "3 minutos", and 90 s stays in
  // seconds since it is not whole minutes.
  const auto seconds = std::chrono::ceil<std::chrono::seconds>(d).count();
  if (seconds >= 60 && seconds % 60 == 0) return counted(seconds / 60, "minuto", "minutos");
  return counted(seconds, "segundo", "segundos");
}

std::string size_text(std::size_t bytes) {
  constexpr std::size_t kKiB = 1024, kMiB = kKiB * 1024;
  // 16 << 20 gives "16 MiB"; 1536 is neither whole MiB nor whole KiB, so it gives "1536 bytes".
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
  return counted(static_cast<long long>(bytes), "byte", "bytes");
}

}  // namespace

platform::HelperLimits metadata_run_limits(const YtDlpLimits& limits) {
  // Both the single-line bound and the whole-answer bound are metadata_bytes, because the answer
  // is one line.
  return {limits.silence, limits.metadata_bytes, limits.metadata_bytes};
}

std::chrono::milliseconds download_time_limit(std::optional<std::chrono::milliseconds> length,
                                              const DownloadTime& time) {
  if (!length) return time.unknown;
  // Lengths are announced in milliseconds of a few hours at most; the cap
  // only keeps a hostile one from overflowing.
  const auto announced = std::min<std::chrono::milliseconds>(*length, std::chrono::hours(24 * 30));
  const auto total = time.base + announced * time.times;
  // A total under a minute is only possible with a base under a minute; it is kept exact.
  if (total < std::chrono::minutes(1)) return total;
  return std::chrono::ceil<std::chrono::minutes>(total);
}

platform::HelperLimits download_run_limits(const YtDlpLimits& limits,
                                           std::optional<std::chrono::milliseconds> length) {
  // Total output is unbounded because only single lines are held.
  return {limits.silence, limits.line_bytes, std::numeric_limits<std::size_t>::max(),
          download_time_limit(length, limits.download_time)};
}

std::string crossing_text(platform::HelperLimit crossed, const platform::HelperLimits& limits) {
  switch (crossed) {
    case platform::HelperLimit::silence:
      return "o yt-dlp ficou " + duration_text(limits.silence) + " sem responder e foi encerrado.";
    case platform::HelperLimit::line:
      return "o yt-dlp escreveu uma linha de mais de " + size_text(limits.line_bytes) +
             " e foi encerrado.";
    case platform::HelperLimit::run_time:
      // Falls back to the silence bound when no run time was set.
      return "o yt-dlp passou de " + duration_text(limits.run_time.value_or(limits.silence)) +
             " sem terminar e foi encerrado.";
    case platform::HelperLimit::asked:
      return "o yt-dlp foi encerrado.";
    case platform::HelperLimit::output:
      break;
  }
  // The output bound and any value outside the switch end here.
  return "a resposta passou de " + size_text(limits.output_bytes) + " e o yt-dlp foi encerrado.";
}

std::string stall_text(std::chrono::milliseconds stall) {
  return "o yt-dlp ficou " + duration_text(stall) + " sem avançar o download e foi encerrado.";
}

}  // namespace orvale_app_lib::download::youtube
