/*
 * Sorts order-file entries into tree order. Each entry is split on "%%" into a path of tree nodes,
 * and flatten walks the tree parents first, with siblings compared by their root-locale lower case
 * and ties broken by the segment's own bytes. Both the walk and TreeNode's destructor use explicit
 * stacks, so depth is bounded only by memory.
 */
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <utility>

#include "serato/order_pref.h"

namespace orvale_app_lib::serato::order_pref {

namespace {

constexpr std::string_view kSeparator = "%%";

// Full lower-case mapping of the root locale, so the user's language never
// changes the sidebar order.
std::string lower_case(const std::string& text) {
  std::string out;
  icu::UnicodeString::fromUTF8(text).toLower(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

// UTF-8 byte order is code-point order.
struct Sibling {
  std::string lower;
  const std::string* segment;
  const TreeNode* node;

  bool operator<(const Sibling& other) const {
    // Example: "b", "a" and "A" lower to "b", "a" and "a"; the tie is broken by bytes, so the
    // order is "A", "a", "b".
    if (const int c = lower.compare(other.lower); c != 0) return c < 0;
    return *segment < *other.segment;
  }
};

std::vector<Sibling> ordered_children(const TreeNode& node) {
  std::vector<Sibling> siblings;
  siblings.reserve(node.children.size());
  for (const auto& [segment, child] : node.children)
    siblings.push_back({lower_case(segment), &segment, &child});
  std::sort(siblings.begin(), siblings.end());
  return siblings;
}

void insert(TreeNode& root, const std::string& entry) {
  TreeNode* node = &root;
  std::string_view rest = entry;
  for (;;) {
    const std::size_t sep = rest.find(kSeparator);
    // Nodes made on the way for missing parents carry no entry: "A%%B" alone creates A without an
    // entry and B with one.
    node = &node->children[std::string(rest.substr(0, sep))];
    if (sep == std::string_view::npos) break;
    rest.remove_prefix(sep + kSeparator.size());
  }
  node->entry = entry;
}

}  // namespace

TreeNode::~TreeNode() {
  if (children.empty()) return;
  std::vector<std::map<std::string, TreeNode>> pending;
  pending.push_back(std::move(children));
  while (!pending.empty()) {
    std::map<std::string, TreeNode> level = std::move(pending.back());
    pending.pop_back();
    for (auto& [segment, child] : level) {
      // Each child's map is moved out and emptied before the level is destroyed, so no child
      // destructor finds children left; a moved-from map is valid but unspecified, hence the
      // clear.
      pending.push_back(std::move(child.children));
      child.children.clear();
    }
  }
}

void flatten(const TreeNode& node, std::vector<std::string>& out) {
  // An explicit stack: an entry may have any number of segments.
  std::vector<const TreeNode*> stack{&node};
  while (!stack.empty()) {
    const TreeNode* current = stack.back();
    stack.pop_back();
    if (current->entry) out.push_back(*current->entry);
    const std::vector<Sibling> siblings = ordered_children(*current);
    // Pushed in reverse so that the first sibling is popped next.
    for (auto it = siblings.rbegin(); it != siblings.rend(); ++it) stack.push_back(it->node);
  }
}

NewOrderPref NewOrderPref::sorted_alphabetically() const {
  TreeNode root;
  for (const std::string& entry : entries) insert(root, entry);
  NewOrderPref sorted{header, {}, footer};
  sorted.entries.reserve(entries.size());
  flatten(root, sorted.entries);
  return sorted;
}

}  // namespace orvale_app_lib::serato::order_pref
