#include "download/youtube/video_metadata.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "download/finishing/white_space.h"

namespace orvale_app_lib::download::youtube {

namespace {

using Json = nlohmann::json;

// A string key gives its trimmed text when that is not empty.
std::optional<std::string> text_key(const Json& obj, const char* key) {
  const auto it = obj.find(key);
  if (it == obj.end() || !it->is_string()) return std::nullopt;
  const auto trimmed = trim_white_space(it->get_ref<const std::string&>());
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::optional<std::string> first_text(const Json& obj, const char* first, const char* second) {
  if (auto v = text_key(obj, first)) return v;
  return text_key(obj, second);
}

// A positive JSON number, rounded half away from zero into 1 ..= 2^32 - 1; a
// rate of nothing or less says no more than a missing one.
std::optional<std::uint32_t> bitrate_key(const Json& obj, const char* key) {
  const auto it = obj.find(key);
  if (it == obj.end() || !it->is_number()) return std::nullopt;
  const double rounded = std::round(it->get<double>());
  if (!(rounded > 0)) return std::nullopt;
  if (rounded >= 4294967295.0) return 4294967295u;
  return static_cast<std::uint32_t>(rounded);
}

// A positive number of seconds.
std::optional<std::chrono::milliseconds> seconds_key(const Json& obj, const char* key) {
  const auto it = obj.find(key);
  if (it == obj.end() || !it->is_number()) return std::nullopt;
  const double ms = std::round(it->get<double>() * 1000);
  if (!(ms >= 1) || ms > 1e15) return std::nullopt;
  return std::chrono::milliseconds(static_cast<std::int64_t>(ms));
}

}  // namespace

Result<VideoMetadata> read_metadata_output(std::string_view text) {
  Json value;
  try {
    value = Json::parse(trim_white_space(text));
  } catch (const Json::exception& e) {
    return AppError(std::string("Resposta inesperada do yt-dlp: ") + e.what());
  }
  VideoMetadata m;
  m.title = "Faixa sem título";
  if (!value.is_object()) return m;
  if (auto title = first_text(value, "track", "title")) m.title = *title;
  m.artist = first_text(value, "artist", "uploader");
  m.abr = bitrate_key(value, "abr");
  m.acodec = text_key(value, "acodec");
  m.duration = seconds_key(value, "duration");
  return m;
}

}  // namespace orvale_app_lib::download::youtube
