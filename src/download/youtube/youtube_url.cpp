#include "download/youtube/youtube_url.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <string>

namespace orvale_app_lib::download::youtube {

namespace {

constexpr std::array<std::string_view, 5> kHosts = {"youtu.be", "youtube.com", "www.youtube.com",
                                                    "m.youtube.com", "music.youtube.com"};

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool c0_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// The scheme when the text starts with one, lower-cased; else empty.
std::string scheme_of(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 ||
      !std::isalpha(static_cast<unsigned char>(text[0])))
    return {};
  for (char c : text.substr(0, colon))
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
  return lower_ascii(text.substr(0, colon));
}

bool is_special(const std::string& scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp";
}

// libcurl's parser is stricter than a browser's. Brings the text to the form
// a browser would see it in: blanks and C0 controls around it dropped, tabs and
// line ends inside removed, and for web schemes a backslash before the query
// read as a slash and any run of slashes after the scheme read as "//".
std::string browser_form(std::string_view text, const std::string& scheme) {
  while (!text.empty() && c0_or_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && c0_or_space(text.back())) text.remove_suffix(1);
  std::string out;
  for (char c : text)
    if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
  if (!is_special(scheme)) return out;
  const auto end = std::min(out.find_first_of("?#"), out.size());
  std::replace(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(end), '\\', '/');
  const auto after = out.find_first_not_of('/', scheme.size() + 1);
  return out.substr(0, scheme.size() + 1) + "//" + out.substr(std::min(after, out.size()));
}

}  // namespace

bool is_youtube_url(std::string_view text) {
  std::string_view trimmed = text;
  while (!trimmed.empty() && c0_or_space(trimmed.front())) trimmed.remove_prefix(1);
  const std::string scheme = scheme_of(trimmed);
  if (scheme.empty()) return false;
  const std::string url = browser_form(trimmed, scheme);

  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
  if (!handle) return false;
  if (curl_url_set(handle.get(), CURLUPART_URL, url.c_str(),
                   CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE) != CURLUE_OK)
    return false;
  char* raw = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_HOST, &raw, 0) != CURLUE_OK || !raw) return false;
  std::string host(raw);
  curl_free(raw);
  if (is_special(scheme)) host = lower_ascii(host);
  return std::find(kHosts.begin(), kHosts.end(), host) != kHosts.end();
}

}  // namespace orvale_app_lib::download::youtube
