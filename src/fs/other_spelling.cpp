/*
 * Answers two questions: whether a folder lists an exact name, and whether one path is only
 * another spelling of another. The second looks both paths up without following links, then reads
 * the folder's listing to its end. Each answer is a Found that holds either the yes or no, or the
 * errno with the path that failed and whether it was a listing. or_error() turns that into a
 * Result.
 */
#include "fs/other_spelling.h"

#include <fcntl.h>

#include <cerrno>

#include "error/cause_text.h"
#include "fs/folder_entries.h"
#include "fs/look_up.h"
#include "fs/unique_fd.h"
#include "text/utf8_lossy.h"

namespace orvale_app_lib::fs {

namespace {

// The listing flag picks which message or_error() gives for this errno.
Found failed(std::filesystem::path where, int error, bool listing) {
  return Found{error, false, std::move(where), listing};
}

Found yes(bool answer) { return Found{0, answer, {}, false}; }

}  // namespace

Result<bool> Found::or_error() const {
  if (error == 0) return yes;
  if (!listing) return unreadable(where, error);
  return AppError("Não foi possível ler a pasta '" + text::utf8_lossy(where.native()) +
                  "': " + errno_text(error) + ".");
}

Found find_listed(const std::filesystem::path& folder, std::string_view name) {
  // A bare name has an empty parent, which means the current folder; "." is also the path an error
  // names.
  const std::filesystem::path shown = folder.empty() ? std::filesystem::path(".") : folder;
  const UniqueFd fd(::open(shown.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return failed(shown, errno, true);
  // Read to its end: a listing broken off midway tells nothing of the names after.
  FolderEntries entries(fd.get());
  bool found = false;
  while (const struct dirent64* entry = entries.next())
    if (name == entry->d_name) found = true;
  // Checked after the loop, so a listing cut short is an error, not a "no".
  if (entries.error() != 0) return failed(shown, entries.error(), true);
  return yes(found);
}

Result<bool> folder_lists(const std::filesystem::path& folder, std::string_view name) {
  return find_listed(folder, name).or_error();
}

Found find_other_spelling(const std::filesystem::path& from, const std::filesystem::path& to) {
  const std::filesystem::path folder = from.parent_path();
  if (to.parent_path() != folder || from.filename() == to.filename()) return yes(false);
  const LookUp source = look_up(from, Links::keep);
  if (source.failed()) return failed(from, source.error(), false);
  const LookUp target = look_up(to, Links::keep);
  if (target.failed()) return failed(to, target.error(), false);
  if (source.absent() || target.absent()) return yes(false);
  // Another drive or another kind of entry is a different thing, not a spelling.
  if (source.status().st_dev != target.status().st_dev || source.kind() != target.kind())
    return yes(false);
  const Found to_listed = find_listed(folder, to.filename().native());
  // An exact entry for `to` makes it a name of its own, so the answer is no; a listing error is
  // passed on as it came.
  if (to_listed.error != 0 || to_listed.yes) return to_listed.error != 0 ? to_listed : yes(false);
  // `to` was found by look-up yet is not listed, so it is another spelling when `from` is listed:
  // "Zouk" looked up as "ZOUK".
  return find_listed(folder, from.filename().native());
}

Result<bool> is_other_spelling_of(const std::filesystem::path& from,
                                  const std::filesystem::path& to) {
  return find_other_spelling(from, to).or_error();
}

}  // namespace orvale_app_lib::fs
