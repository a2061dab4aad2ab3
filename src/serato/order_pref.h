#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.h"
#include "fs/open_folder.h"

namespace orvale_app_lib::serato::order_pref {

inline constexpr std::string_view kHeader = "[begin record]";
inline constexpr std::string_view kFooter = "[end record]";
inline constexpr std::string_view kCratePrefix = "[crate]";

// Serato's sidebar order file: a header line, one "[crate]" line per entry, a footer line.
struct NewOrderPref {
  std::string header;
  std::vector<std::string> entries;
  std::string footer;

  // Parses the file's bytes (UTF-16BE, every line ended by a line feed).
  static Result<NewOrderPref> parse(std::string_view bytes);
  // The file's bytes: every line followed by a line feed, encoded as UTF-16BE.
  std::string serialize() const;
  // A copy with the entries in tree order: parents first, siblings alphabetically.
  NewOrderPref sorted_alphabetically() const;

  bool operator==(const NewOrderPref&) const = default;
};

// A node of the crate-name tree; children are keyed by their name segment.
struct TreeNode {
  std::optional<std::string> entry;
  std::map<std::string, TreeNode> children;

  TreeNode() = default;
  TreeNode(TreeNode&&) = default;
  TreeNode& operator=(TreeNode&&) = default;
  // Tears deep trees down without recursing once per level.
  ~TreeNode();
};

// Appends the node's own entry and then those of its subtree, in tree order.
void flatten(const TreeNode& node, std::vector<std::string>& out);

// What reorder_alphabetically did.
struct ReorderResult {
  std::filesystem::path backup;
  std::size_t entry_count = 0;
  bool changed = false;
};

// The backup copy beside the order file: its name plus ".bak".
std::filesystem::path backup_path(const std::filesystem::path& pref_path);
// Puts the order file of that name inside the folder held open in tree order:
// backup copy, read-back temporary file, rename.
Result<ReorderResult> reorder_alphabetically(const fs::OpenFolder& folder,
                                             const std::filesystem::path& name);

}  // namespace orvale_app_lib::serato::order_pref
