#pragma once

#include <cstddef>
#include <string>

namespace orvale_app_lib::http {

// Largest answer body read into memory. Every answer of the web service and
// of slskd is far smaller; a peer that sends without end is cut off here.
inline constexpr std::size_t kMaxAnswerBytes = std::size_t{64} << 20;

// "64 MiB", "512 KiB" or "100 bytes": a limit as the messages write it.
std::string size_text(std::size_t bytes);

// The body error of an answer cut off at `limit` bytes.
std::string too_large_text(std::size_t limit);

}  // namespace orvale_app_lib::http
