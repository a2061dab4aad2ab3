#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace orvale_slskd_standin {

// Reads the part of YAML that a configuration file of nested mappings with
// scalar values uses: "key: value" and "key:" lines indented by spaces,
// plain, 'single' or "double" quoted scalars, comments and blank lines.
// Scalars stay text. Anything else (lists, flow style, anchors) is refused
// with a message.
std::optional<nlohmann::json> parse_yaml_mapping(const std::string& text, std::string& error);

}  // namespace orvale_slskd_standin
