#pragma once

#include <chrono>
#include <string>

namespace orvale_app_lib::download::audio {

// A play length as a clock reads it, to the nearest second: "3:05", or
// "1:02:03" past an hour.
std::string clock_text(std::chrono::milliseconds length);

}  // namespace orvale_app_lib::download::audio
