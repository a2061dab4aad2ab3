/*
 * Writes values in the text shapes .NET's JSON serialiser produces, for answers that mimic slskd.
 * It covers DateTime and TimeSpan strings, raw tick counts, version-4 GUIDs and the
 * problem-details error body. is_guid checks a GUID's textual shape.
 */
#include "devservice/slskd/dotnet_json.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <random>

namespace orvale_slskd_standin {

namespace {

// The count of 100 ns ticks that must be added so a Unix-epoch count starts from .NET's DateTime
// origin instead.
constexpr long long kUnixEpochTicks = 621'355'968'000'000'000LL;

}  // namespace

std::string dotnet_time(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  // Counts in 100 ns ticks, .NET's unit. The seven-digit fraction below is the remainder of ticks
  // within a second.
  const auto ticks = duration_cast<nanoseconds>(t.time_since_epoch()).count() / 100;
  const std::time_t seconds = static_cast<std::time_t>(ticks / 10'000'000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%07lld", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<long long>(ticks % 10'000'000));
  std::string out = text;
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  return out;
}

std::string dotnet_timespan(std::chrono::nanoseconds d) {
  const long long ticks = d.count() / 100;
  const long long seconds = ticks / 10'000'000;
  char text[48];
  // Hours are not wrapped into days, so 90 seconds gives "00:01:30.0000000" and 25 hours gives
  // "25:00:00.0000000". The fraction is always seven digits.
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%07lld", seconds / 3600,
                (seconds / 60) % 60, seconds % 60, ticks % 10'000'000);
  return text;
}

long long dotnet_ticks(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  return kUnixEpochTicks + duration_cast<nanoseconds>(t.time_since_epoch()).count() / 100;
}

std::string new_guid() {
  // One engine per thread, seeded once, so concurrent handlers never share its state.
  static thread_local std::mt19937_64 random{std::random_device{}()};
  unsigned char b[16];
  for (int i = 0; i < 16; i += 8) {
    const std::uint64_t r = random();
    for (int j = 0; j < 8; ++j) b[i + j] = static_cast<unsigned char>(r >> (8 * j));
  }
  // Sets the version nibble to 4 and the top two bits of byte 8 to binary 10, the RFC 4122
  // random-GUID marks.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  char text[37];
  std::snprintf(text, sizeof text,
                "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                b[15]);
  return text;
}

std::string problem_json(int status) {
  const char* title = status == 404   ? "Not Found"
                      : status == 400 ? "One or more validation errors occurred."
                                      : "An error occurred while processing your request.";
  const char* section = status == 404 ? "6.5.4" : status == 400 ? "6.5.1" : "6.6.1";
  char text[256];
  std::snprintf(text, sizeof text,
                R"({"type":"https://tools.ietf.org/html/rfc7231#section-%s","title":"%s",)"
                R"("status":%d,"traceId":"00-%s-00"})",
                section, title, status, new_guid().substr(0, 8).c_str());
  return text;
}

bool is_guid(const std::string& text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Hyphens must sit at the four fixed positions and hex digits of either case fill the rest.
    // The version and variant bits are not checked.
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!std::isxdigit(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  return true;
}

}  // namespace orvale_slskd_standin
