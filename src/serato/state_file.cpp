/*
 * Reads and writes the program's JSON state files kept in its folder inside the Serato folder.
 * read_json separates an absent file (no value) from a failed look-up, read, invalid UTF-8 or bad
 * JSON, each an error naming the file. Saves go through save_in, which skips identical bytes and
 * otherwise writes a temporary, checks it, and renames it over the file. stamp_of records device,
 * inode, size and times so a caller can tell whether a file changed since it was read.
 */
#include "serato/state_file.h"

#include <sys/stat.h>

#include <cerrno>

#include "error/cause_text.h"
#include "fs/drive_flush.h"
#include "fs/file_io.h"
#include "fs/look_up.h"
#include "fs/temporary_file.h"
#include "json/json_read.h"
#include "text/utf8_lossy.h"

namespace orvale_app_lib::serato::state_file {

std::filesystem::path orvale_dir(const std::filesystem::path& serato_dir) {
  return serato_dir / "Orvale";
}

namespace {

std::int64_t nanoseconds(const timespec& time) {
  // Whole seconds scaled plus the nanosecond part: 2 s and 500 ns give 2'000'000'500.
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// A byte-equal rewrite gains nothing and costs the drive a write and a rename.
bool holds_exactly(const fs::OpenFolder& folder, const std::filesystem::path& name,
                   const std::string& text) {
  const auto found = folder.status(name);
  // A failed or empty status, a non-regular file, or a different size all mean a rewrite; only an
  // equal size pays for reading the file back.
  if (!found || !*found || !S_ISREG((*found)->st_mode) ||
      static_cast<std::uint64_t>((*found)->st_size) != text.size())
    return false;
  const auto held = folder.read(name);
  return held.ok() && *held == text;
}

std::string quoted(const std::filesystem::path& path) {
  return "'" + text::utf8_lossy(path.native()) + "'";
}

// Written beside the file, read back, and renamed over it: a run killed
// part-way leaves the old record whole, and so does a drive that answers a
// write as done without doing it, never a truncated record that fails every
// later load.
Result<void> save_in(const fs::OpenFolder& folder, const std::filesystem::path& name,
                     const std::string& text) {
  if (holds_exactly(folder, name, text)) return {};
  const std::filesystem::path temp = fs::temporary_beside(name);
  ORVALE_TRY(folder.write(temp, text));
  const auto held = folder.read(temp);
  if (!held || *held != text) {
    (void)folder.remove(temp);
    // A copy that reads back different is put on the drive; a failed read carries its own message.
    const std::string why = held ? "a unidade não guardou o que foi escrito" : held.error().message;
    return AppError("Não foi possível gravar " + quoted(folder.path() / name) + ": " + why +
                    ". O arquivo anterior ficou como estava.");
  }
  ORVALE_TRY(folder.rename(temp, name));
  return fs::written(folder.path() / name);
}

}  // namespace

Stamp stamp_of(const std::filesystem::path& path) {
  const fs::LookUp found = fs::look_up(path);
  if (found.failed()) return Stamp{.error = found.error()};
  // An absent file gives exists false and error 0, which equals another absent stamp, so a file
  // that stays missing reads as unchanged.
  if (found.absent()) return {};
  const struct stat& st = found.status();
  return {true,
          static_cast<std::uint64_t>(st.st_dev),
          static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::uint64_t>(st.st_size),
          nanoseconds(st.st_mtim),
          nanoseconds(st.st_ctim)};
}

AppError damaged(const std::filesystem::path& path, const std::string& detail) {
  return AppError("O arquivo " + quoted(path) + " está danificado e não pôde ser lido: " + detail);
}

Result<std::optional<json_read::StrictDocument>> read_json(const std::filesystem::path& path) {
  // Only "no such file" is an absent record: a stat that failed otherwise
  // says nothing of the file, and taking it as absent would save an empty
  // record over the user's.
  const fs::LookUp found = fs::look_up(path);
  if (found.failed())
    return AppError("Não foi possível ler " + quoted(path) + ": " + errno_text(found.error()));
  if (found.absent()) return std::optional<json_read::StrictDocument>();
  const auto bytes = fs::read_file(path);
  if (!bytes)
    return AppError("Não foi possível ler " + quoted(path) + ": " + bytes.error().message);
  // Invalid UTF-8 is reported as damage without parsing.
  if (!fs::is_valid_utf8(*bytes)) return damaged(path, "stream did not contain valid UTF-8");
  try {
    // Parser failures arrive as exceptions and become the damaged-file error with the parser's
    // text.
    return std::optional<json_read::StrictDocument>(json_read::StrictDocument::parse(*bytes));
  } catch (const std::exception& e) {
    return damaged(path, e.what());
  }
}

Result<void> save(const std::filesystem::path& serato_dir, const std::filesystem::path& path,
                  const std::string& text) {
  // The Orvale folder is created under serato_dir, but the file is saved in path's own parent
  // folder.
  ORVALE_TRY(fs::create_dir_all(orvale_dir(serato_dir)));
  ORVALE_ASSIGN(const fs::OpenFolder folder, fs::OpenFolder::open(path.parent_path()));
  return save_in(folder, path.filename(), text);
}

Result<void> save(const fs::OpenFolder& serato, const std::string& file_name,
                  const std::string& text) {
  // orvale_dir({}) yields just the relative name "Orvale", created if needed and opened under the
  // held Serato folder.
  ORVALE_ASSIGN(const fs::OpenFolder folder, serato.make_and_open(orvale_dir({})));
  return save_in(folder, file_name, text);
}

bool is_plain_file_name(std::string_view name) {
  // The two-byte view is needed: a plain "/\0" literal would end at the NUL and search only for
  // '/'.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::string to_text(const nlohmann::ordered_json& value) {
  // Non-ASCII is written as is, and invalid UTF-8 in strings becomes U+FFFD instead of throwing.
  return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::uint32_t read_schema_version(const nlohmann::json& object) {
  constexpr const char* kKey = "schema_version";
  const auto it = object.find(kKey);
  if (it == object.end()) return 1;
  // Unsigned values up to 4294967295 pass; 4294967296 and any negative number fall to the integer
  // branch and its "invalid value" message.
  if (it->is_number_unsigned() && it->get<std::uint64_t>() <= 0xFFFFFFFFu)
    return static_cast<std::uint32_t>(it->get<std::uint64_t>());
  if (it->is_number_integer())
    throw json_read::ReadError("invalid value: integer `" + it->dump() +
                               "`, expected u32 at key `" + kKey + "`");
  // Anything not an integer, floats included, is handed to fail_type.
  json_read::fail_type(*it, "u32", kKey);
}

}  // namespace orvale_app_lib::serato::state_file
