/*
 * Writes byte limits as messages show them.
 */
#include "http/answer_limit.h"

namespace orvale_app_lib::http {

std::string size_text(std::size_t bytes) {
  constexpr std::size_t kKiB = 1024;
  constexpr std::size_t kMiB = kKiB * 1024;
  // Only exact multiples take the larger unit: 1536 gives "1536 bytes", 2097152 gives "2 MiB".
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
  return std::to_string(bytes) + " bytes";
}

std::string too_large_text(std::size_t limit) {
  return "a resposta passou do limite de " + size_text(limit);
}

}  // namespace orvale_app_lib::http
