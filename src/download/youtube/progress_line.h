#pragma once

#include <optional>
#include <regex>
#include <string>

namespace orvale_app_lib::download::youtube {

// Reads the percentage out of yt-dlp's "[download]  42.0% of …" lines. The
// expression is compiled once, when the reader is made.
class ProgressLine {
 public:
  ProgressLine();
  // The number before "%" exactly as printed; none for any other line.
  std::optional<double> percentage(const std::string& line) const;

 private:
  std::regex expression_;
};

}  // namespace orvale_app_lib::download::youtube
