/*
 * Locates one remote file's transfer entry in slskd's downloads answer, given as one user object
 * or an array of them. collect_files gathers every entry under `files`, descending through
 * `directories` no more than max_depth levels. Entries whose filename matches exactly are compared
 * by requested_at_key, and the latest is kept. Its state and byte count are copied only when they
 * have the expected JSON types, and no match gives an empty record, not an error.
 */
#include "download/slskd/transfer_entries.h"

#include <vector>

namespace orvale_app_lib::download::slskd {

namespace {

using Json = nlohmann::json;

const Json* array_member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it != object.end() && it->is_array() ? &*it : nullptr;
}

// False when "directories" nest more than `levels` further.
bool collect_files(const Json& holder, std::vector<const Json*>& out, std::size_t levels) {
  if (const Json* files = array_member(holder, "files"))
    for (const Json& file : *files) out.push_back(&file);
  const Json* directories = array_member(holder, "directories");
  // An empty or absent directories list ends the walk even with no levels left; only real nesting
  // past the bound fails.
  if (!directories || directories->empty()) return true;
  if (levels == 0) return false;
  for (const Json& directory : *directories)
    if (!collect_files(directory, out, levels - 1)) return false;
  return true;
}

// "2024-05-01T10:00:00.25Z": the seconds as written, then the fraction padded
// to nine digits, so that trimmed fractions still order correctly. Missing or
// odd values order first.
std::string requested_at_key(const Json& file) {
  auto it = file.find("requestedAt");
  if (it == file.end() || !it->is_string()) return {};
  const std::string& at = it->get_ref<const std::string&>();
  // A value shorter than the 19 characters up to the seconds gives an empty key, which sorts
  // before any real time.
  if (at.size() < 19) return {};
  std::string key = at.substr(0, 19);
  std::string fraction;
  if (at.size() > 19 && at[19] == '.')
    for (std::size_t i = 20; i < at.size() && at[i] >= '0' && at[i] <= '9'; ++i)
      fraction.push_back(at[i]);
  // E.g. ".25" becomes "250000000" and ".3" becomes "300000000", so the later time sorts higher;
  // digits past nine are cut off.
  fraction.resize(9, '0');
  return key + fraction;
}

}  // namespace

Result<TransferRecord> find_transfer_record(const nlohmann::json& answer,
                                            std::string_view remote_filename,
                                            std::size_t max_depth) {
  std::vector<const Json*> files;
  bool walked = true;
  if (answer.is_array()) {
    // Once one element nests too deep, && skips walking the rest.
    for (const Json& element : answer) walked = walked && collect_files(element, files, max_depth);
  } else {
    walked = collect_files(answer, files, max_depth);
  }
  if (!walked) {
    return AppError("Resposta inesperada do slskd: pastas aninhadas em mais de " +
                    std::to_string(max_depth) + " níveis.");
  }

  const Json* chosen = nullptr;
  std::string chosen_key;
  for (const Json* file : files) {
    if (!file->is_object()) continue;
    auto name = file->find("filename");
    if (name == file->end() || !name->is_string() ||
        name->get_ref<const std::string&>() != remote_filename)
      continue;
    std::string key = requested_at_key(*file);
    // Strict > keeps the first of equal keys in collection order.
    if (!chosen || key > chosen_key) {
      chosen = file;
      chosen_key = std::move(key);
    }
  }
  TransferRecord record;
  if (!chosen) return record;
  if (auto state = chosen->find("state"); state != chosen->end() && state->is_string())
    record.state = state->get<std::string>();
  // Negative or fractional counts leave bytes_transferred unset.
  if (auto bytes = chosen->find("bytesTransferred");
      bytes != chosen->end() && bytes->is_number_unsigned())
    record.bytes_transferred = bytes->get<std::uint64_t>();
  return record;
}

Result<std::optional<std::string>> find_transfer_state(const nlohmann::json& answer,
                                                       std::string_view remote_filename,
                                                       std::size_t max_depth) {
  ORVALE_ASSIGN(TransferRecord record, find_transfer_record(answer, remote_filename, max_depth));
  return std::move(record.state);
}

}  // namespace orvale_app_lib::download::slskd
