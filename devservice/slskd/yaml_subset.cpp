/*
 * Turns a small, indentation-based YAML subset of nested "key: value" mappings into a JSON object
 * whose leaves are strings or null. parse_yaml_mapping reads one line at a time and keeps a stack
 * of open mappings keyed by the indentation of their keys. scalar unquotes each key and value. The
 * first unsupported construct stops the parse, and its message goes back through the error
 * out-parameter.
 */
#include "devservice/slskd/yaml_subset.h"

#include <sstream>
#include <vector>

namespace orvale_slskd_standin {

namespace {

std::string trim(const std::string& s) {
  // Only spaces, tabs and carriage returns are stripped, so CRLF input reads the same as LF.
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  const auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// A scalar after "key:"; a comment after a plain scalar is dropped.
std::optional<std::string> scalar(const std::string& raw, std::string& error) {
  std::string v = trim(raw);
  if (v.empty()) return v;
  // In a single-quoted scalar, a doubled quote '' stands for one quote. Text after the closing
  // quote is ignored, so 'a''b' # x yields a'b.
  if (v[0] == '\'') {
    std::string out;
    for (std::size_t i = 1; i < v.size(); ++i) {
      if (v[i] != '\'') {
        out += v[i];
      } else if (i + 1 < v.size() && v[i + 1] == '\'') {
        out += '\'';
        ++i;
      } else {
        return out;
      }
    }
    error = "unterminated single-quoted scalar";
    return std::nullopt;
  }
  if (v[0] == '"') {
    std::string out;
    for (std::size_t i = 1; i < v.size(); ++i) {
      if (v[i] == '"') return out;
      // In a double-quoted scalar, \n and \t become a newline and a tab, and any other escaped
      // character stands for itself, so \" gives a quote. A backslash in the last position is kept
      // literally, and the scalar then counts as unterminated.
      if (v[i] == '\\' && i + 1 < v.size()) {
        const char next = v[++i];
        out += next == 'n' ? '\n' : next == 't' ? '\t' : next;
      } else {
        out += v[i];
      }
    }
    error = "unterminated double-quoted scalar";
    return std::nullopt;
  }
  if (v[0] == '[' || v[0] == '{' || v[0] == '&' || v[0] == '*' || v[0] == '|' || v[0] == '>') {
    error = "unsupported YAML value: " + v;
    return std::nullopt;
  }
  // A comment needs a space before its #, so "8080 # port" yields 8080 while "a#b" stays whole.
  const auto comment = v.find(" #");
  if (comment != std::string::npos) v = trim(v.substr(0, comment));
  return v;
}

}  // namespace

std::optional<nlohmann::json> parse_yaml_mapping(const std::string& text, std::string& error) {
  nlohmann::json root = nlohmann::json::object();
  // The open mappings with the indentation of their keys.
  std::vector<std::pair<int, nlohmann::json*>> open{{-1, &root}};
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    const std::string content = trim(line);
    if (content.empty() || content[0] == '#' || content == "---") continue;
    // Indentation counts leading spaces only. A tab before the first non-space character lands at
    // line[indent] and is refused.
    const int indent = static_cast<int>(line.find_first_not_of(' '));
    if (line[indent] == '\t') {
      error = "line " + std::to_string(number) + ": tab indentation";
      return std::nullopt;
    }
    if (content[0] == '-') {
      error = "line " + std::to_string(number) + ": lists are not supported";
      return std::nullopt;
    }
    const auto colon = content.find(':');
    if (colon == std::string::npos) {
      error = "line " + std::to_string(number) + ": expected \"key: value\"";
      return std::nullopt;
    }
    while (open.size() > 1 && indent <= open.back().first) open.pop_back();
    std::string key = content.substr(0, colon);
    auto parsed_key = scalar(key, error);
    if (!parsed_key) return std::nullopt;
    nlohmann::json& parent = *open.back().second;
    const std::string rest = content.substr(colon + 1);
    // A key with nothing after it, or only a comment, opens a nested mapping at this indent. If no
    // deeper lines follow, the key stays an empty object, not null.
    if (trim(rest).empty() || trim(rest)[0] == '#') {
      parent[*parsed_key] = nlohmann::json::object();
      open.emplace_back(indent, &parent[*parsed_key]);
      continue;
    }
    auto value = scalar(rest, error);
    if (!value) {
      error = "line " + std::to_string(number) + ": " + error;
      return std::nullopt;
    }
    // Only ~ and null become JSON null. Everything else, true and numbers included, stays a
    // string.
    parent[*parsed_key] =
        *value == "~" || *value == "null" ? nlohmann::json() : nlohmann::json(*value);
  }
  return root;
}

}  // namespace orvale_slskd_standin
