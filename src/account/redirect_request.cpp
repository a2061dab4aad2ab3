/*
 * Serves the sign-in redirect. redirect_answer builds one fixed HTTP 200 reply whose page closes
 * its own window. parse_redirect_request takes the first line of the request, splits it on Unicode
 * white space, and form-decodes the query of its second word into code, state and error.
 */
#include "account/redirect_request.h"

#include <vector>

#include "http/form_urlencoded.h"

namespace orvale_app_lib::account {

namespace {

// The body is UTF-8 text; Content-Length counts its bytes, not its characters.
constexpr std::string_view kBody =
    "<html><body onload=\"window.close()\">Login conclu\xC3\xAD"
    "do \xE2\x80\x94 pode fechar esta aba e voltar ao Orvale.</body></html>";

// These are the code points that have Unicode's White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Decodes one code point of well-formed UTF-8 at `i` and advances past it.
char32_t next_code_point(std::string_view s, std::size_t& i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = b(i);
  // The length comes from the lead byte. A sequence that would run past the end is taken as a
  // single byte, so i always moves forward and never reads past s.
  std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (i + len > s.size()) len = 1;
  char32_t cp = len == 1   ? lead
                : len == 2 ? (lead & 0x1F)
                : len == 3 ? (lead & 0x0F)
                           : (lead & 0x07);
  for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (b(i + k) & 0x3F);
  i += len;
  return cp;
}

// Runs of white space count as one separator and produce no empty words: "GET  /cb?x HTTP/1.1"
// gives three words.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  std::size_t start = std::string_view::npos;
  while (i < line.size()) {
    const std::size_t at = i;
    // at marks where the code point starts, so a word ends just before the first byte of the blank
    // that follows it.
    const bool blank = is_white_space(next_code_point(line, i));
    if (blank && start != std::string_view::npos) {
      out.push_back(line.substr(start, at - start));
      start = std::string_view::npos;
    } else if (!blank && start == std::string_view::npos) {
      start = at;
    }
  }
  if (start != std::string_view::npos) out.push_back(line.substr(start));
  return out;
}

}  // namespace

std::string_view redirect_answer() {
  // The reply is built on the first call only; the static keeps the string alive behind the
  // returned view.
  static const std::string answer =
      "HTTP/1.1 200 OK\r\n"
      "Content-Type: text/html; charset=utf-8\r\n"
      "Content-Length: " +
      std::to_string(kBody.size()) +
      "\r\n"
      "Connection: close\r\n"
      "\r\n" +
      std::string(kBody);
  return answer;
}

std::optional<RedirectQuery> parse_redirect_request(std::string_view text) {
  // Only the first line is read; a text with no newline is taken whole as that line.
  std::string_view line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const auto parts = words(line);
  if (parts.size() < 2) return std::nullopt;
  const std::string_view target = parts[1];
  const std::size_t mark = target.find('?');
  if (mark == std::string_view::npos) return std::nullopt;
  std::string_view query = target.substr(mark + 1);
  // A second '?' ends the query: for /cb?code=a?b the query is code=a.
  query = query.substr(0, query.find('?'));

  RedirectQuery out;
  // Names other than these three are ignored.
  for (auto& [name, value] : http::form_decode(query)) {
    if (name == "code")
      out.code = std::move(value);
    else if (name == "state")
      out.state = std::move(value);
    else if (name == "error")
      out.error = std::move(value);
  }
  // A query that has none of the three names still yields a RedirectQuery, with all three empty.
  return out;
}

}  // namespace orvale_app_lib::account
