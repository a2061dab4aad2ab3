#include "shell/answer_script.h"

namespace orvale_app_lib::shell {

namespace {

void append_script_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c < 0x20) {
      out += "\\u00";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xf]);
    } else if (c == 0xe2 && i + 2 < text.size() && text[i + 1] == '\x80' &&
               (text[i + 2] == '\xa8' || text[i + 2] == '\xa9')) {
      // Line and paragraph separators end a line in older script grammars.
      out += text[i + 2] == '\xa8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  out.push_back('"');
}

}  // namespace

std::string script_string(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  append_script_string(out, text);
  return out;
}

std::string answer_script(std::uint64_t id, std::string_view json) {
  // A JSON text escapes mostly its quotes; room for those spares a copy.
  std::string out;
  out.reserve(json.size() + json.size() / 4 + 64);
  out += "{const a=window.__orvale_answer;if(a)a(";
  out += std::to_string(id);
  out += ',';
  append_script_string(out, json);
  out += ");}";
  return out;
}

}  // namespace orvale_app_lib::shell
