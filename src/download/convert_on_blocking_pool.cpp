/*
 * Runs convert_to_mp3 on the blocking pool and waits for it. Every argument is moved into the
 * task, so the task refers to nothing on the caller's stack.
 */
#include "download/convert_on_blocking_pool.h"

#include "download/finishing/finish.h"
#include "shell/async_runtime.h"

namespace orvale_app_lib::download {

Result<std::filesystem::path> convert_on_blocking_pool(std::filesystem::path source,
                                                       std::filesystem::path destination,
                                                       std::optional<std::string> artist,
                                                       std::string title, std::uint32_t kbps,
                                                       FinishingOptions options) {
  auto task = async_runtime::spawn_blocking(
      [source = std::move(source), destination = std::move(destination), artist = std::move(artist),
       title = std::move(title), kbps,
       options] { return convert_to_mp3(source, destination, artist, title, kbps, options); });
  // join fails only when the task itself failed. A failure reported by convert_to_mp3 sits inside
  // the joined value and is passed on unchanged.
  auto ended = task.join();
  if (!ended) return AppError("Falha interna na conversão para MP3: " + ended.error().message);
  return std::move(*ended);
}

}  // namespace orvale_app_lib::download
