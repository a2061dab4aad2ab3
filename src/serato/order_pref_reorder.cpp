#include <algorithm>
#include <system_error>

#include "fs/drive_flush.h"
#include "fs/file_io.h"
#include "fs/temporary_file.h"
#include "serato/order_pref.h"

namespace orvale_app_lib::serato::order_pref {

namespace {

bool same_entries_in_any_order(std::vector<std::string> a, std::vector<std::string> b) {
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return a == b;
}

// Rewrites through a temporary sibling: the order file itself is only ever
// replaced by the final rename, so a failure leaves it intact.
Result<void> replace_through_temp_file(const std::filesystem::path& pref_path,
                                       const std::string& bytes) {
  if (!pref_path.has_relative_path()) return AppError("neworder.pref has no parent directory");
  const std::filesystem::path temp = fs::temporary_beside(pref_path);
  ORVALE_TRY(fs::write_file(temp, bytes));
  ORVALE_ASSIGN(const std::string read_back, fs::read_file(temp));
  if (read_back != bytes) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    return AppError("neworder.pref: validation failed reading back the written file");
  }
  std::error_code ec;
  std::filesystem::rename(temp, pref_path, ec);
  if (ec) return AppError::from_io(ec);
  return fs::written(pref_path);
}

}  // namespace

std::filesystem::path backup_path(const std::filesystem::path& pref_path) {
  std::filesystem::path path = pref_path;
  if (path.has_relative_path() && !path.has_filename()) path = path.parent_path();
  const std::string name = path.filename().string();
  if (name.empty() || name == "." || name == "..") return path / "neworder.pref.bak";
  if (!fs::is_valid_utf8(name)) return path.parent_path() / "neworder.pref.bak";
  return path.parent_path() / (name + ".bak");
}

Result<ReorderResult> reorder_alphabetically(const std::filesystem::path& pref_path) {
  ORVALE_ASSIGN(const std::string bytes, fs::read_file(pref_path));
  ORVALE_ASSIGN(const NewOrderPref current, NewOrderPref::parse(bytes));
  const NewOrderPref sorted = current.sorted_alphabetically();

  if (sorted.entries.size() != current.entries.size())
    return AppError("neworder.pref: entry count changed (" +
                    std::to_string(current.entries.size()) + " -> " +
                    std::to_string(sorted.entries.size()) + "), refusing to write");
  if (!same_entries_in_any_order(current.entries, sorted.entries))
    return AppError("neworder.pref: entries changed (a name/path differs), refusing to write");

  ReorderResult result{backup_path(pref_path), current.entries.size(), false};
  if (sorted.entries == current.entries) return result;

  const std::string out = sorted.serialize();
  ORVALE_ASSIGN(const NewOrderPref reparsed, NewOrderPref::parse(out));
  if (reparsed.entries != sorted.entries)
    return AppError(
        "neworder.pref: internal validation failed (re-parsed content did not match); refusing to "
        "write");

  ORVALE_TRY(fs::copy_contents(pref_path, result.backup));
  ORVALE_TRY(replace_through_temp_file(pref_path, out));
  result.changed = true;
  return result;
}

}  // namespace orvale_app_lib::serato::order_pref
