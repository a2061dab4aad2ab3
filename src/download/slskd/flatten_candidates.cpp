/*
 * Turns a search answer, a JSON array of per-user responses, into one flat list of
 * matching::SearchCandidate with one entry per file. Reading is forgiving throughout. member,
 * text, whole and whole32 each treat a missing key, a non-object or a value of the wrong JSON type
 * as absent, so a malformed entry is read with defaults instead of failing the whole answer.
 */
#include "download/slskd/flatten_candidates.h"

#include <cstdint>
#include <optional>
#include <string>

namespace orvale_app_lib::download::slskd {

namespace {

using Json = nlohmann::json;

// Gives null both for a non-object and for a missing key; the pointer points into `object` and
// lives only as long as it does.
const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::string text(const Json& object, const char* key) {
  const Json* v = member(object, key);
  // A missing or non-string value reads as "", so a file entry without "filename" still yields a
  // candidate, with an empty name.
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

// Written without fraction or exponent and not negative: the parser keeps
// exactly those as unsigned integers.
std::optional<std::uint64_t> whole(const Json& object, const char* key) {
  const Json* v = member(object, key);
  if (!v || !v->is_number_unsigned()) return std::nullopt;
  return v->get<std::uint64_t>();
}

std::optional<std::uint32_t> whole32(const Json& object, const char* key) {
  auto v = whole(object, key);
  if (!v) return std::nullopt;
  return static_cast<std::uint32_t>(*v);  // larger numbers keep their low 32 bits
}

}  // namespace

std::vector<matching::SearchCandidate> flatten_candidates(const nlohmann::json& answer) {
  std::vector<matching::SearchCandidate> candidates;
  if (!answer.is_array()) return candidates;
  for (const Json& response : answer) {
    const Json* files = member(response, "files");
    // A response without a "files" array adds nothing, but the rest of the answer is still read.
    if (!files || !files->is_array()) continue;
    const std::string username = text(response, "username");
    const Json* slot = member(response, "hasFreeUploadSlot");
    // Only a real JSON true counts; a string "true" or a number 1 reads as no free slot.
    const bool free_slot = slot && slot->is_boolean() && slot->get<bool>();
    // Read once per response and copied into each of its files; absent, negative or fractional
    // values become 0.
    const std::uint32_t speed = whole32(response, "uploadSpeed").value_or(0);
    const std::uint32_t queue = whole32(response, "queueLength").value_or(0);
    for (const Json& file : *files) {
      matching::SearchCandidate c;
      c.username = username;
      c.filename = text(file, "filename");
      c.extension = text(file, "extension");
      // Size falls back to 0, while the audio fields below stay optional so that a missing value
      // can be told from a zero.
      c.size = whole(file, "size").value_or(0);
      c.bit_rate = whole32(file, "bitRate");
      c.sample_rate = whole32(file, "sampleRate");
      c.bit_depth = whole32(file, "bitDepth");
      c.length = whole32(file, "length");
      c.has_free_upload_slot = free_slot;
      c.upload_speed = speed;
      c.queue_length = queue;
      candidates.push_back(std::move(c));
    }
  }
  return candidates;
}

}  // namespace orvale_app_lib::download::slskd
