/*
 * Encodes text and name-value pairs as form data, and splits a query back into pairs, decoding
 * each part to UTF-8.
 */
#include "http/form_urlencoded.h"

#include "text/utf8_lossy.h"

namespace orvale_app_lib::http {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string decode_component(std::string_view part) {
  std::string bytes;
  bytes.reserve(part.size());
  for (std::size_t i = 0; i < part.size(); ++i) {
    const char c = part[i];
    if (c == '+') {
      bytes.push_back(' ');
    } else if (c == '%' && i + 2 < part.size() && hex_value(part[i + 1]) >= 0 &&
               hex_value(part[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(hex_value(part[i + 1]) * 16 + hex_value(part[i + 2])));
      i += 2;
    } else {
      bytes.push_back(c);
    }
  }
  return text::utf8_lossy(bytes);
}

}  // namespace

std::string form_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' ||
        c == '-' || c == '.' || c == '_') {
      out.push_back(ch);
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      // The byte's high and low halves: "é" in UTF-8, the bytes C3 A9, becomes "%C3%A9".
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

std::string form_encode_pairs(const FormPairs& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    // Pairs are joined by "&" with no trailing separator; no pairs give an empty string.
    if (!out.empty()) out.push_back('&');
    out += form_encode(name);
    out.push_back('=');
    out += form_encode(value);
  }
  return out;
}

FormPairs form_decode(std::string_view query) {
  FormPairs pairs;
  std::size_t start = 0;
  // `<=` lets the part after the last "&" be read, even when it is empty; "a=1&&b" gives ("a","1")
  // and ("b","").
  while (start <= query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    const std::string_view pair = query.substr(start, end - start);
    if (!pair.empty()) {
      const std::size_t eq = pair.find('=');
      // A part without "=" is a name with an empty value.
      if (eq == std::string_view::npos) {
        pairs.emplace_back(decode_component(pair), std::string());
      } else {
        pairs.emplace_back(decode_component(pair.substr(0, eq)),
                           decode_component(pair.substr(eq + 1)));
      }
    }
    // Past the last "&", end is the size, so this steps beyond it and ends the loop.
    start = end + 1;
  }
  return pairs;
}

}  // namespace orvale_app_lib::http
