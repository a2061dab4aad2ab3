/*
 * Keeps the daemon's download transfers and moves each one through a fixed list of states by
 * elapsed time: every kStep since the request advances it one state. The advance is computed
 * lazily whenever downloads are read. Entering InProgress writes half the shared file's bytes into
 * the incomplete folder. Succeeding writes the whole file there, then moves it into the downloads
 * folder at once, after a delay on a thread of its own, or after a number of further reads, as set
 * at construction. Both reading methods hold mu_ while they call bring_up_to_date and user_json.
 */
#include "devservice/slskd/transfer_book.h"

#include <algorithm>
#include <fstream>
#include <regex>

#include "devservice/slskd/dotnet_json.h"

namespace orvale_slskd_standin {

namespace stdfs = std::filesystem;
using OJson = nlohmann::ordered_json;

namespace {

enum class Outcome { succeeds, errors, stalls, never_ends, rejected };

// The states a transfer goes through, one per step.
const std::vector<const char*>& states_of(Outcome o) {
  // Each list's last state is where a transfer stays; stalls and never_ends end on states that are
  // not completed, so those transfers never finish.
  static const std::vector<const char*> succeeds = {"Requested", "Queued, Remotely", "Initializing",
                                                    "InProgress", "Completed, Succeeded"};
  static const std::vector<const char*> errors = {"Requested", "Queued, Remotely", "Initializing",
                                                  "InProgress", "Completed, Errored"};
  static const std::vector<const char*> stalls = {"Requested", "Queued, Remotely"};
  static const std::vector<const char*> never_ends = {"Requested", "Queued, Remotely",
                                                      "Initializing", "InProgress"};
  static const std::vector<const char*> rejected = {"Requested", "Completed, Rejected"};
  switch (o) {
    case Outcome::succeeds:
      return succeeds;
    case Outcome::errors:
      return errors;
    case Outcome::stalls:
      return stalls;
    case Outcome::never_ends:
      return never_ends;
    case Outcome::rejected:
      break;
  }
  return rejected;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Splits on either separator and drops empty segments, so "a//b\\" gives "a" and "b"; each NUL
// becomes "_".
std::vector<std::string> segments_of(const std::string& path) {
  std::vector<std::string> out;
  std::string part;
  for (char c : path) {
    if (is_separator(c)) {
      if (!part.empty()) out.push_back(part);
      part.clear();
    } else {
      part.push_back(c == '\0' ? '_' : c);
    }
  }
  if (!part.empty()) out.push_back(part);
  return out;
}

}  // namespace

// True when any segment, under either separator, is "." or ".."; the appended "/" makes the last
// segment get checked too. "music\\..\\x.mp3" is refused.
bool TransferBook::is_refused_name(const std::string& remote) {
  std::string part;
  for (char c : remote + "/") {
    if (is_separator(c)) {
      if (part == "." || part == "..") return true;
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  return false;
}

namespace {

// Where slskd stores a finished download with its default destination
// (${SOURCE_DIRECTORY}): the remote parent folder once a drive ("C:") or a
// SoulseekQt share prefix ("@@" and five or more letters or digits) is taken
// off the cleaned name, and the file's name; empty segments dropped, a NUL
// stored as "_".
std::optional<stdfs::path> local_relative_name(const std::string& remote) {
  const std::vector<std::string> all = segments_of(remote);
  // A name ending in a separator names a folder, not a file.
  if (all.empty() || is_separator(remote.back())) return std::nullopt;
  std::string cleaned;
  // Rejoined with "/" only, so the root pattern has one separator to match.
  for (const std::string& part : all) cleaned += (cleaned.empty() ? "" : "/") + part;
  static const std::regex root(R"(^([a-zA-Z]:/?|@@[a-zA-Z0-9]{5,}/?))");
  const std::vector<std::string> unrooted = segments_of(std::regex_replace(cleaned, root, ""));
  if (unrooted.empty()) return std::nullopt;
  // Only the immediate parent folder is kept. "@@abcde\\Album\\01.mp3" gives "Album/01.mp3", as
  // does "C:\\Music\\Artist\\Album\\01.mp3"; "C:\\x.mp3" gives "x.mp3". A name that is only a
  // root, such as "C:", leaves nothing and gives nullopt.
  if (unrooted.size() == 1) return stdfs::path(all.back());
  return stdfs::path(unrooted[unrooted.size() - 2]) / all.back();
}

std::string directory_of(const std::string& remote) {
  // The remote folder as written, with either separator; a bare file name gives "".
  const std::size_t cut = remote.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : remote.substr(0, cut);
}

void write_bytes(const stdfs::path& path, std::string_view bytes) {
  stdfs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed write becomes a filesystem_error, which bring_up_to_date catches.
  if (!out)
    throw stdfs::filesystem_error("cannot write", path, std::make_error_code(std::errc::io_error));
}

// slskd's FileService.MoveFile without overwrite: a taken name gets the
// current ticks; the emptied source folder goes.
void move_into(const stdfs::path& source, const stdfs::path& folder) {
  stdfs::create_directories(folder);
  stdfs::path target = folder / source.filename();
  // Each collision tries again with a fresh tick count, so "01.mp3" already taken becomes
  // "01_<ticks>.mp3".
  while (stdfs::exists(target)) {
    target = folder / (source.stem().string() + "_" +
                       std::to_string(dotnet_ticks(std::chrono::system_clock::now())) +
                       source.extension().string());
  }
  stdfs::rename(source, target);
  std::error_code ignored;
  // Errors while checking or removing the source folder are ignored; a folder that is not empty
  // stays.
  if (stdfs::is_empty(source.parent_path(), ignored)) stdfs::remove(source.parent_path(), ignored);
}

}  // namespace

struct TransferBook::Transfer {
  std::string id;
  std::string username;
  std::string filename;
  std::int64_t size = 0;
  Outcome outcome = Outcome::succeeds;
  // Null when the peer shares no such file. Such a transfer is rejected, and its states never
  // reach the steps that read the shared bytes.
  const SharedFile* shared = nullptr;
  std::optional<stdfs::path> local;
  stdfs::path incomplete;  // below the incomplete folder
  // Reads of the user's downloads still to come before the finished file
  // leaves the incomplete folder.
  std::optional<int> polls_before_move;
  std::chrono::steady_clock::time_point requested;
  std::chrono::system_clock::time_point requested_wall;
  // Index into states_of(outcome); it only grows, and stops at the last state.
  std::size_t stage = 0;
  std::optional<std::chrono::system_clock::time_point> enqueued_at, started_at, ended_at;
  std::int64_t bytes = 0;
  std::string exception;
  // Once set, the stage freezes and the transfer reports "Completed, Errored" whatever its
  // outcome.
  bool failed_on_disk = false;
};

TransferBook::TransferBook(const Catalogue& catalogue, stdfs::path downloads,
                           stdfs::path incomplete, std::chrono::milliseconds move_delay,
                           int move_after_polls)
    : catalogue_(catalogue),
      downloads_(std::move(downloads)),
      incomplete_(std::move(incomplete)),
      move_delay_(move_delay),
      move_after_polls_(move_after_polls) {}

TransferBook::~TransferBook() {
  // Movers capture this and lock mu_, so they are joined before the members they use are
  // destroyed.
  for (auto& mover : movers_) mover.join();
}

void TransferBook::enqueue(const std::string& username, const std::string& filename,
                           std::int64_t size) {
  Transfer t;
  t.id = new_guid();
  t.username = username;
  t.filename = filename;
  t.shared = catalogue_.find(username, filename);
  // A caller's size above zero stands until InProgress replaces it with the peer's; otherwise the
  // shared file's size is used, or 0 when nothing is shared.
  t.size = size > 0 ? size : t.shared ? static_cast<std::int64_t>(t.shared->size()) : 0;
  t.local = local_relative_name(filename);
  // An unshared file is rejected before the name is looked at; a shared file whose name yields no
  // local path errors.
  if (!t.shared) {
    t.outcome = Outcome::rejected;
  } else if (!t.local) {
    t.outcome = Outcome::errors;
  } else {
    switch (catalogue_.peer(username)->upload) {
      case Upload::completes:
        t.outcome = Outcome::succeeds;
        break;
      case Upload::errors:
        t.outcome = Outcome::errors;
        break;
      case Upload::never_starts:
        t.outcome = Outcome::stalls;
        break;
      case Upload::never_ends:
        t.outcome = Outcome::never_ends;
        break;
    }
  }
  if (t.local) t.incomplete = *t.local;
  t.requested = std::chrono::steady_clock::now();
  t.requested_wall = std::chrono::system_clock::now();
  // Only adding the transfer to the list needs the lock; the transfer is built beforehand.
  std::lock_guard lock(mu_);
  transfers_.push_back(std::move(t));
}

void TransferBook::bring_up_to_date(Transfer& t, std::chrono::steady_clock::time_point now) {
  const auto& states = states_of(t.outcome);
  // Whole steps elapsed, capped at the last state. After three and a half steps a succeeding
  // transfer is due stage 3, InProgress; a rejected one stops at stage 1.
  const std::size_t due = std::min<std::size_t>(
      static_cast<std::size_t>((now - t.requested) / kStep), states.size() - 1);
  // Every state between the current one and the due one is entered in turn, so each side effect
  // runs even when several steps pass between reads.
  while (t.stage < due && !t.failed_on_disk) {
    const std::string next = states[++t.stage];
    const auto wall = std::chrono::system_clock::now();
    try {
      if (next == "Queued, Remotely") {
        t.enqueued_at = wall;
      } else if (next == "InProgress") {
        t.started_at = wall;
        const std::string& audio = t.shared->bytes;
        t.size = static_cast<std::int64_t>(t.shared->size());  // the peer's size wins
        // A transfer in progress shows half the file on disk: a 10000-byte file writes 5000 bytes,
        // and bytesTransferred reports 5000.
        write_bytes(incomplete_ / t.incomplete,
                    std::string_view(audio).substr(0, audio.size() / 2));
        t.bytes = static_cast<std::int64_t>(audio.size() / 2);
      } else if (next == "Completed, Succeeded") {
        const stdfs::path partial = incomplete_ / t.incomplete;
        write_bytes(partial, t.shared->bytes);
        const stdfs::path folder = (downloads_ / *t.local).parent_path();
        // A poll count, when set, takes precedence over the delay; a zero delay moves the file
        // within this same read.
        if (move_after_polls_ > 0) {
          t.polls_before_move = move_after_polls_;
        } else if (move_delay_.count() == 0) {
          move_into(partial, folder);
        } else {
          movers_.emplace_back([this, partial, folder] {
            // The thread sleeps without the lock, then takes mu_ so the move cannot interleave
            // with a read that is updating transfers.
            std::this_thread::sleep_for(move_delay_);
            std::lock_guard lock(mu_);
            try {
              move_into(partial, folder);
            } catch (const stdfs::filesystem_error&) {
              // The download stays in the incomplete folder, reported done.
            }
          });
        }
        t.bytes = static_cast<std::int64_t>(t.shared->bytes.size());
        t.ended_at = wall;
      } else if (next == "Completed, Errored") {
        // A missing local name means the remote name yielded no file.
        t.exception = t.local ? "Remote connection closed" : "The remote filename names no file";
        t.ended_at = wall;
      } else if (next == "Completed, Rejected") {
        t.exception = "File not shared.";
        t.ended_at = wall;
      }
    } catch (const stdfs::filesystem_error& e) {
      t.exception = e.what();
      t.ended_at = wall;
      t.failed_on_disk = true;
    }
  }
}

// Groups the user's transfers by remote folder, in order of first appearance; the caller must hold
// mu_.
OJson TransferBook::user_json(const std::string& username) const {
  OJson directories = OJson::array();
  std::vector<std::string> order;
  for (const Transfer& t : transfers_) {
    if (t.username != username) continue;
    const std::string dir = directory_of(t.filename);
    if (std::find(order.begin(), order.end(), dir) == order.end()) order.push_back(dir);
  }
  for (const std::string& dir : order) {
    OJson files = OJson::array();
    for (const Transfer& t : transfers_) {
      if (t.username != username || directory_of(t.filename) != dir) continue;
      const std::string state =
          t.failed_on_disk ? "Completed, Errored" : states_of(t.outcome)[t.stage];
      // A finished transfer measures from start to end, a running one from start to now; before it
      // starts, no elapsedTime is written.
      const auto elapsed = (t.ended_at.value_or(std::chrono::system_clock::now()) -
                            t.started_at.value_or(std::chrono::system_clock::now()));
      OJson j;
      j["id"] = t.id;
      j["username"] = t.username;
      j["direction"] = "Download";
      j["filename"] = t.filename;
      j["size"] = t.size;
      j["startOffset"] = 0;
      j["state"] = state;
      j["stateDescription"] = state;
      j["requestedAt"] = dotnet_time(t.requested_wall);
      if (t.enqueued_at) j["enqueuedAt"] = dotnet_time(*t.enqueued_at);
      if (t.started_at) j["startedAt"] = dotnet_time(*t.started_at);
      if (t.ended_at) j["endedAt"] = dotnet_time(*t.ended_at);
      j["bytesTransferred"] = t.bytes;
      // A fixed average speed once any bytes have arrived.
      j["averageSpeed"] = t.bytes > 0 ? 1'000'000.0 : 0.0;
      if (!t.exception.empty()) j["exception"] = t.exception;
      j["bytesRemaining"] = t.size - t.bytes;
      if (t.started_at) j["elapsedTime"] = dotnet_timespan(elapsed);
      // A size of 0 reports 0 instead of dividing by zero.
      j["percentComplete"] =
          t.size == 0 ? 0.0 : 100.0 * static_cast<double>(t.bytes) / static_cast<double>(t.size);
      files.push_back(std::move(j));
    }
    OJson d;
    d["directory"] = dir;
    d["fileCount"] = files.size();
    d["files"] = std::move(files);
    directories.push_back(std::move(d));
  }
  OJson user;
  user["username"] = username;
  user["directories"] = std::move(directories);
  return user;
}

std::optional<OJson> TransferBook::user_downloads(const std::string& username) {
  std::lock_guard lock(mu_);
  const auto now = std::chrono::steady_clock::now();
  bool any = false;
  for (Transfer& t : transfers_)
    if (t.username == username) {
      // The countdown runs before this read's update. So with move_after_polls 3, the read that
      // completes a transfer sets 3, and the third read after it counts to 0 and moves the file.
      // all_downloads does not count down.
      if (t.polls_before_move && --*t.polls_before_move <= 0) {
        t.polls_before_move.reset();
        try {
          move_into(incomplete_ / t.incomplete, (downloads_ / *t.local).parent_path());
        } catch (const stdfs::filesystem_error&) {
          // The download stays in the incomplete folder, reported done.
        }
      }
      bring_up_to_date(t, now);
      any = true;
    }
  // nullopt when the user has no transfers at all.
  if (!any) return std::nullopt;
  return user_json(username);
}

OJson TransferBook::all_downloads() {
  std::lock_guard lock(mu_);
  const auto now = std::chrono::steady_clock::now();
  std::vector<std::string> users;
  for (Transfer& t : transfers_) {
    // Every transfer is brought up to date here, but no poll countdown advances.
    bring_up_to_date(t, now);
    if (std::find(users.begin(), users.end(), t.username) == users.end())
      users.push_back(t.username);
  }
  OJson all = OJson::array();
  for (const std::string& u : users) all.push_back(user_json(u));
  return all;
}

}  // namespace orvale_slskd_standin
