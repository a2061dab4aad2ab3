#include "serato/pending_move.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

#include "fs/other_spelling.h"
#include "json/json_read.h"
#include "serato/state_file.h"

namespace orvale_app_lib::serato::crate_references {

namespace {

namespace jr = json_read;

// Whether `to` is spelled as the drive lists it, below the folders it shares
// with `from`: a drive that ignores letter case finds both spellings of one
// folder, and FUSE drives number each spelling apart, so only the listing
// tells which one the folder has.
bool listed_as_spelled(const std::filesystem::path& from, const std::filesystem::path& to) {
  auto at_from = from.begin();
  std::filesystem::path folder;
  auto part = to.begin();
  for (; part != to.end() && at_from != from.end() && *part == *at_from; ++part, ++at_from)
    folder /= *part;
  for (; part != to.end(); ++part) {
    if (!fs::folder_lists(folder, part->native())) return false;
    folder /= *part;
  }
  return true;
}

std::string serialize(const PendingMove& move) {
  nlohmann::ordered_json root = nlohmann::ordered_json::object();
  root["schema_version"] = move.after.schema_version;
  root["from"] = move.from;
  root["to"] = move.to;
  root["references"] = state_file::object_of(
      move.after.references,
      [](const std::vector<std::string>& list) { return nlohmann::ordered_json(list); });
  return state_file::to_text(root);
}

}  // namespace

std::filesystem::path pending_move_path(const std::filesystem::path& serato_dir) {
  return state_file::orvale_dir(serato_dir) / "crate_references.pending.json";
}

Result<std::optional<PendingMove>> load_pending_move(const std::filesystem::path& serato_dir) {
  ORVALE_ASSIGN(const auto doc, state_file::read_json(pending_move_path(serato_dir)));
  if (!doc) return std::optional<PendingMove>();
  try {
    const auto& root = jr::require_object(doc->root(), "struct PendingMove");
    doc->refuse_repeats(root, {"from", "to"});
    PendingMove move{jr::required_text(root, "from"), jr::required_text(root, "to"),
                     crate_references_from_json(root, &*doc)};
    return std::optional<PendingMove>(std::move(move));
  } catch (const std::exception& e) {
    return AppError(e.what());
  }
}

bool move_made(const PendingMove& move) {
  // The destination was free before the move, so something there is what
  // the move put there, unless it is the old name under another spelling.
  struct stat st {};
  if (::lstat(move.to.c_str(), &st) != 0) return false;
  if (::lstat(move.from.c_str(), &st) != 0) return true;
  return listed_as_spelled(move.from, move.to);
}

Result<void> save_pending_move(const std::filesystem::path& serato_dir, const PendingMove& move) {
  return state_file::save(serato_dir, pending_move_path(serato_dir), serialize(move));
}

Result<void> drop_pending_move(const std::filesystem::path& serato_dir) {
  if (::unlink(pending_move_path(serato_dir).c_str()) != 0 && errno != ENOENT)
    return AppError::from_errno(errno);
  return {};
}

Result<void> settle_pending_move(const std::filesystem::path& serato_dir) {
  struct stat st {};
  if (::lstat(pending_move_path(serato_dir).c_str(), &st) != 0) return {};
  ORVALE_ASSIGN(const auto references, load(serato_dir));
  return save(serato_dir, references);
}

}  // namespace orvale_app_lib::serato::crate_references
