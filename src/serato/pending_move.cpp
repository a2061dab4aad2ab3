#include "serato/pending_move.h"

#include <unistd.h>

#include <cerrno>
#include <exception>

#include "error/cause_text.h"
#include "fs/drive_flush.h"
#include "fs/look_up.h"
#include "fs/other_spelling.h"
#include "fs/temporary_file.h"
#include "json/json_read.h"
#include "platform/rename.h"
#include "serato/state_file.h"

namespace orvale_app_lib::serato::crate_references {

namespace {

namespace jr = json_read;

// Whether `to` is spelled as the drive lists it, below the folders it shares
// with `from`: a drive that ignores letter case finds both spellings of one
// folder, and FUSE drives number each spelling apart, so only the listing
// tells which one the folder has. A listing that failed tells nothing: the error.
Result<bool> listed_as_spelled(const std::filesystem::path& from, const std::filesystem::path& to) {
  auto at_from = from.begin();
  std::filesystem::path folder;
  auto part = to.begin();
  for (; part != to.end() && at_from != from.end() && *part == *at_from; ++part, ++at_from)
    folder /= *part;
  for (; part != to.end(); ++part) {
    ORVALE_ASSIGN(const bool listed, fs::folder_lists(folder, part->native()));
    if (!listed) return false;
    folder /= *part;
  }
  return true;
}

// Whether anything has the name; a look that failed tells nothing, so it is
// the error.
Result<bool> something_at(const std::string& path) {
  ORVALE_ASSIGN(const fs::LookUp found, fs::look_up(path, fs::Links::keep).or_error());
  return !found.absent();
}

// A middle name this program gives: hidden, in the folder of both names,
// inside the music folder. The record lies on the drive, so nothing it names
// is renamed otherwise.
bool is_middle_name(const PendingMove& move, const std::filesystem::path& music_dir) {
  const std::filesystem::path step(move.step), to(move.to);
  const std::string name = step.filename().string();
  if (step.parent_path() != to.parent_path() ||
      std::filesystem::path(move.from).parent_path() != to.parent_path() ||
      !fs::is_temporary_name(name))
    return false;
  std::filesystem::path root = music_dir.lexically_normal();
  if (root.filename().empty()) root = root.parent_path();
  const std::filesystem::path below = step.lexically_normal().lexically_relative(root);
  return !below.empty() && *below.begin() != "..";
}

std::string serialize(const PendingMove& move) {
  nlohmann::ordered_json root = nlohmann::ordered_json::object();
  root["schema_version"] = move.after.schema_version;
  root["from"] = move.from;
  root["to"] = move.to;
  // Only a rename in letter case has one; other records keep their form.
  if (!move.step.empty()) root["step"] = move.step;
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
    doc->refuse_repeats(root, {"from", "to", "step"});
    PendingMove move{jr::required_text(root, "from"), jr::required_text(root, "to"),
                     crate_references_from_json(root, &*doc), jr::text(root, "step", "")};
    return std::optional<PendingMove>(std::move(move));
  } catch (const std::exception& e) {
    return state_file::damaged(pending_move_path(serato_dir), e.what());
  }
}

Result<bool> move_made(const PendingMove& move) {
  // The destination was free before the move, so something there is what
  // the move put there, unless it is the old name under another spelling.
  ORVALE_ASSIGN(const bool at_to, something_at(move.to));
  if (!at_to) return false;
  // Still under its middle name, it has not reached `to`.
  if (!move.step.empty()) {
    ORVALE_ASSIGN(const bool halfway, something_at(move.step));
    if (halfway) return false;
  }
  ORVALE_ASSIGN(const bool at_from, something_at(move.from));
  if (!at_from) return true;
  return listed_as_spelled(move.from, move.to);
}

std::string where_left(const std::filesystem::path& step) {
  // Only the word changes: a look-up that failed says "O arquivo".
  const bool folder = fs::look_up(step, fs::Links::keep).is(fs::Kind::folder);
  return std::string(folder ? " A pasta" : " O arquivo") + " ficou em '" + step.string() + "'.";
}

Result<void> save_pending_move(const std::filesystem::path& serato_dir, const PendingMove& move) {
  return state_file::save(serato_dir, pending_move_path(serato_dir), serialize(move));
}

Result<void> drop_pending_move(const std::filesystem::path& serato_dir) {
  if (::unlink(pending_move_path(serato_dir).c_str()) != 0 && errno != ENOENT)
    return AppError::from_errno(errno);
  return {};
}

Result<std::optional<LeftStep>> left_step(const std::filesystem::path& serato_dir,
                                          const std::filesystem::path& music_dir) {
  ORVALE_ASSIGN(auto pending, load_pending_move(serato_dir));
  if (!pending || pending->step.empty() || !is_middle_name(*pending, music_dir))
    return std::optional<LeftStep>();
  ORVALE_ASSIGN(const fs::LookUp own, fs::look_up(pending->step, fs::Links::keep).or_error());
  if (own.absent()) return std::optional<LeftStep>();
  LeftStep left{pending->step, pending->to, own.is(fs::Kind::folder), std::move(pending->after)};
  ORVALE_ASSIGN(const fs::LookUp followed, fs::look_up(pending->step).or_error());
  if (followed.is(fs::Kind::folder)) left.folder = true;
  // Finishing puts it back under its old name when the new one is taken;
  // its references are then the record's own.
  ORVALE_ASSIGN(const fs::LookUp at_to, fs::look_up(pending->to, fs::Links::keep).or_error());
  if (!at_to.absent()) {
    left.goes_to = pending->from;
    left.references.reset();
  }
  return std::optional<LeftStep>(std::move(left));
}

Result<void> finish_pending_step(const std::filesystem::path& serato_dir,
                                 const std::filesystem::path& music_dir) {
  ORVALE_ASSIGN(const auto pending, load_pending_move(serato_dir));
  if (!pending || pending->step.empty() || !is_middle_name(*pending, music_dir)) return {};
  const std::filesystem::path step(pending->step);
  ORVALE_ASSIGN(const fs::LookUp left, fs::look_up(step, fs::Links::keep).or_error());
  if (left.absent()) return {};
  // The names moved are flushed with what the command writes.
  const std::error_code on = platform::rename_no_replace(step, pending->to);
  if (!on) return fs::rearranged(step.parent_path());
  // Back under its old name, the record as it stands is the side the disk shows.
  if (!platform::rename_no_replace(step, pending->from)) {
    ORVALE_TRY(fs::rearranged(step.parent_path()));
    return drop_pending_move(serato_dir);
  }
  return AppError("Não foi possível terminar de renomear '" + pending->from + "' para '" +
                  pending->to + "': " + system_error_text(on) + "." + where_left(step));
}

Result<void> settle_pending_move(const std::filesystem::path& serato_dir) {
  ORVALE_ASSIGN(const fs::LookUp record,
                fs::look_up(pending_move_path(serato_dir), fs::Links::keep).or_error());
  if (record.absent()) return {};
  ORVALE_ASSIGN(const auto references, load(serato_dir));
  return save(serato_dir, references);
}

}  // namespace orvale_app_lib::serato::crate_references
