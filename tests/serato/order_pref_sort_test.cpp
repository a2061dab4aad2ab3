#include <gtest/gtest.h>

#include "serato/order_pref.h"

namespace {

using orvale_app_lib::serato::order_pref::flatten;
using orvale_app_lib::serato::order_pref::NewOrderPref;
using orvale_app_lib::serato::order_pref::TreeNode;
using Entries = std::vector<std::string>;

Entries sorted(const Entries& entries) {
  const NewOrderPref pref{"[begin record]", entries, "[end record]"};
  const NewOrderPref out = pref.sorted_alphabetically();
  EXPECT_EQ(out.header, pref.header);
  EXPECT_EQ(out.footer, pref.footer);
  return out.entries;
}

TEST(OrderPrefSort, TreeOrderCases) {
  const std::pair<Entries, Entries> cases[] = {
      {{"b", "A%%z", "a", "A", "A%%b"}, {"A", "A%%b", "A%%z", "a", "b"}},
      // A sub-crate without its parent sorts where the parent would.
      {{"Zouk", "Techno%%Peak", "Acid"}, {"Acid", "Techno%%Peak", "Zouk"}},
      // Case-insensitive first, then upper case before lower case.
      {{"deep", "Deep", "DEEPER", "cold"}, {"cold", "Deep", "deep", "DEEPER"}},
      // Lower-case forms compare by code point: e before é.
      {{"\xC3\x89"
        "dit",
        "edit", "Zed"},
       {"edit", "Zed",
        "\xC3\x89"
        "dit"}},
      // Full lower-case mapping: İ lowers to i + U+0307, which sorts after "ia".
      {{"\xC4\xB0", "ia", "i"}, {"i", "ia", "\xC4\xB0"}},
      // The empty entry is the empty segment, first among top-level crates.
      {{"a", "", "%%x"}, {"", "%%x", "a"}},
      // Empty segments are kept: A%%%%B lies under an empty child of A.
      {{"A%%B", "A%%%%B", "A"}, {"A", "A%%%%B", "A%%B"}},
      // An entry listed twice is listed once.
      {{"x", "y", "x"}, {"x", "y"}},
      // A prefix segment is not a parent: "A" and "A B" are siblings.
      {{"A B", "A%%C", "A"}, {"A", "A%%C", "A B"}},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(sorted(in), out);
}

TEST(OrderPrefSort, FlattenAppendsToTheList) {
  TreeNode root;
  root.children["b"].entry = "b";
  root.children["a"].children["c"].entry = "a%%c";
  Entries out{"first"};
  flatten(root, out);
  EXPECT_EQ(out, (Entries{"first", "a%%c", "b"}));
}

TEST(OrderPrefSort, DeepEntriesNeitherRecurseNorOverflow) {
  std::string deep = "x";
  for (int i = 0; i < 100000; ++i) deep += "%%x";
  EXPECT_EQ(sorted({deep, "x"}), (Entries{"x", deep}));
}

}  // namespace
