#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvale_slskd_standin {

// One file a made-up Soulseek peer shares. `length` is what the peer claims
// (the length of the track it stands for); the audio itself is short.
struct SharedFile {
  std::string filename;  // remote name, folders separated by "\"
  std::string extension;
  std::string bytes;
  std::optional<int> bit_rate;
  std::optional<int> bit_depth;
  std::optional<int> sample_rate;
  std::optional<int> length;
  // What the peer says the size is, when it is not the bytes' own.
  std::optional<std::size_t> announced_size;

  std::size_t size() const { return announced_size.value_or(bytes.size()); }
};

// How a peer's uploads go once a download is requested.
enum class Upload {
  completes,     // queued, in progress, "Completed, Succeeded"
  errors,        // queued, in progress, "Completed, Errored"
  never_starts,  // "Queued, Remotely" for ever
  never_ends,    // queued, then "InProgress" for ever, half the file written
};

struct Peer {
  std::string username;
  bool has_free_upload_slot = true;
  std::int64_t queue_length = 0;
  int upload_speed = 0;
  Upload upload = Upload::completes;
  std::vector<SharedFile> files;
};

struct Catalogue {
  std::vector<Peer> peers;

  const Peer* peer(const std::string& username) const;
  const SharedFile* find(const std::string& username, const std::string& filename) const;
};

// The stand-in's network, made once per process with real encoders: files
// for the tracks of the web service stand-in's catalogue (see README).
const Catalogue& standin_catalogue();

// Soulseek's rule, simplified: every word of the search text occurs, ignoring
// ASCII letter case, somewhere in the file's full remote name.
bool matches_search(const std::string& search_text, const std::string& filename);

}  // namespace orvale_slskd_standin
