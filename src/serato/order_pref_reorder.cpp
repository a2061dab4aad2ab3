/*
 * Puts the sidebar order file into tree order, refusing to write unless the sorted entries are the
 * same multiset as the current ones and survive a serialize-and-parse round trip. An order that is
 * already right writes nothing. Otherwise the original bytes go to the backup first, and the new
 * bytes replace the file only by renaming a temporary sibling that was read back and compared.
 */
#include <algorithm>

#include "fs/drive_flush.h"
#include "fs/file_io.h"
#include "fs/temporary_file.h"
#include "serato/order_pref.h"

namespace orvale_app_lib::serato::order_pref {

namespace {

bool same_entries_in_any_order(std::vector<std::string> a, std::vector<std::string> b) {
  // Copies are sorted, so the callers' vectors keep their order.
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return a == b;
}

// Rewrites through a temporary sibling: the order file itself is only ever
// replaced by the final rename, so a failure leaves it intact.
Result<void> replace_through_temp_file(const fs::OpenFolder& folder,
                                       const std::filesystem::path& name,
                                       const std::string& bytes) {
  const std::filesystem::path temp = fs::temporary_beside(name);
  ORVALE_TRY(folder.write(temp, bytes));
  ORVALE_ASSIGN(const std::string read_back, folder.read(temp));
  if (read_back != bytes) {
    (void)folder.remove(temp);
    return AppError("neworder.pref: validation failed reading back the written file");
  }
  ORVALE_TRY(folder.rename(temp, name));
  return fs::written(folder.path() / name);
}

}  // namespace

std::filesystem::path backup_path(const std::filesystem::path& pref_path) {
  std::filesystem::path path = pref_path;
  // A path ending in a separator, such as "prefs/", has an empty file name; its parent "prefs" is
  // used instead.
  if (path.has_relative_path() && !path.has_filename()) path = path.parent_path();
  const std::string name = path.filename().string();
  if (name.empty() || name == "." || name == "..") return path / "neworder.pref.bak";
  if (!fs::is_valid_utf8(name)) return path.parent_path() / "neworder.pref.bak";
  return path.parent_path() / (name + ".bak");
}

Result<ReorderResult> reorder_alphabetically(const fs::OpenFolder& folder,
                                             const std::filesystem::path& name) {
  const std::filesystem::path pref_path = folder.path() / name;
  ORVALE_ASSIGN(const std::string bytes, folder.read(name));
  ORVALE_ASSIGN(const NewOrderPref current, NewOrderPref::parse(bytes));
  const NewOrderPref sorted = current.sorted_alphabetically();

  // sorted_alphabetically collapses equal entries into one tree node, so a file listing "A" twice
  // would shrink from 2 entries to 1, and it is refused here.
  if (sorted.entries.size() != current.entries.size())
    return AppError("neworder.pref: entry count changed (" +
                    std::to_string(current.entries.size()) + " -> " +
                    std::to_string(sorted.entries.size()) + "), refusing to write");
  if (!same_entries_in_any_order(current.entries, sorted.entries))
    return AppError("neworder.pref: entries changed (a name/path differs), refusing to write");

  ReorderResult result{backup_path(pref_path), current.entries.size(), false};
  // Already in order: no backup is written and changed stays false.
  if (sorted.entries == current.entries) return result;

  const std::string out = sorted.serialize();
  ORVALE_ASSIGN(const NewOrderPref reparsed, NewOrderPref::parse(out));
  if (reparsed.entries != sorted.entries)
    return AppError(
        "neworder.pref: internal validation failed (re-parsed content did not match); refusing to "
        "write");

  // The backup holds the original bytes before anything else is touched, so a later failure still
  // leaves a copy.
  ORVALE_TRY(folder.write(result.backup.filename(), bytes));
  ORVALE_TRY(replace_through_temp_file(folder, name, out));
  result.changed = true;
  return result;
}

}  // namespace orvale_app_lib::serato::order_pref
