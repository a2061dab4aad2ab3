/*
 * After a file has left its place for the Trash, decides whether it stays there. find_trashed
 * locates it, record_is_whole checks its record, write_record repairs a missing or broken record,
 * and a second check confirms the repair. When the record cannot be made whole, put_back renames
 * the file back without replacing anything and removes the record.
 */
#include "platform/linux/trash_record.h"

#include <unistd.h>

#include "error/cause_text.h"
#include "platform/linux/trash_info.h"
#include "platform/linux/trash_places.h"
#include "platform/rename.h"

namespace orvale_app_lib::platform {

namespace {

AppError unchecked(const AppError& why) {
  return AppError(
      "O arquivo saiu do lugar para a Lixeira, mas não foi possível conferir o registro que "
      "permite restaurá-lo: " +
      why.message);
}

// The record could not be made whole: the file goes back where it was.
AppError put_back(const TrashedFile& trashed, const std::string& original,
                  const std::optional<AppError>& cause) {
  // rename_no_replace never overwrites a file that took the original name in the meantime; in that
  // case the file stays in the Trash and the message says where.
  if (const std::error_code back = rename_no_replace(trashed.file, original)) {
    return AppError(
        "A Lixeira não gravou o registro que permite restaurar o arquivo, e ele não "
        "pôde voltar ao lugar: ficou em '" +
        trashed.file + "' (" + system_error_text(back) + ").");
  }
  (void)::unlink(trashed.record.c_str());
  const std::string why = cause ? cause->message : "o disco está cheio ou falhou?";
  return AppError("A Lixeira não gravou o registro que permite restaurar o arquivo (" + why +
                  "); ele foi deixado onde estava.");
}

}  // namespace

Result<void> keep_only_restorable(const std::string& original, const struct stat& before) {
  const auto found = find_trashed(original, before);
  if (!found) return unchecked(found.error());
  if (!*found)
    return AppError(
        "O arquivo saiu do lugar para a Lixeira, mas não foi encontrado lá para conferir o "
        "registro que permite restaurá-lo.");
  const TrashedFile& trashed = **found;
  const auto whole = record_is_whole(trashed, original);
  if (!whole) return unchecked(whole.error());
  if (*whole) return {};
  const auto written = write_record(trashed);
  if (!written) return put_back(trashed, original, written.error());
  // The record is read again after writing, so a write that reported success but left a record
  // that fails the check still sends the file back.
  const auto rewritten = record_is_whole(trashed, original);
  if (rewritten && *rewritten) return {};
  return put_back(trashed, original, std::nullopt);
}

}  // namespace orvale_app_lib::platform
