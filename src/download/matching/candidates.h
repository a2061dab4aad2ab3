#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvale_app_lib::download::matching {

// One file offered by one peer in a Soulseek search answer.
struct SearchCandidate {
  std::string username;
  std::string filename;  // full remote name, folders separated by "\" or "/"
  std::string extension;
  std::uint64_t size = 0;
  std::optional<std::uint32_t> length;  // seconds
  std::optional<std::uint32_t> bit_rate;
  std::optional<std::uint32_t> sample_rate;
  std::optional<std::uint32_t> bit_depth;
  bool has_free_upload_slot = false;
  std::uint32_t upload_speed = 0;
  std::uint32_t queue_length = 0;
};

struct ScoredCandidate {
  SearchCandidate candidate;
  std::string quality_label;
  std::vector<std::string> version_keywords;
  double score = 0;          // name and length match, 0 to 1
  double quality_score = 0;  // 1 for lossless FLAC down to 0 for unknown quality
};

}  // namespace orvale_app_lib::download::matching
