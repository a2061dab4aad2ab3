#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace orvale_release_host {

// What the release host gets wrong, if anything.
enum class Scenario {
  ok,                // the asset with its real digest
  missing_asset,     // the release lists only another platform's asset
  wrong_digest,      // the asset's digest is not the archive's
  no_digest,         // the asset's digest is null
  no_executable,     // the archive holds the program only in a subfolder
  endless_metadata,  // the release metadata never ends
  endless_archive,   // the download never ends
};
std::optional<Scenario> parse_scenario(const std::string& name);

// A stand-in for the GitHub releases API and its download host: the pinned
// slskd release's metadata in GitHub's shape, and a zip that holds the given
// program as `slskd` (made with bsdtar when the host starts). Downloads are
// redirected once, as GitHub's are.
class ReleaseHost {
 public:
  ReleaseHost(std::filesystem::path program, Scenario scenario = Scenario::ok);
  ~ReleaseHost();
  ReleaseHost(const ReleaseHost&) = delete;
  ReleaseHost& operator=(const ReleaseHost&) = delete;

  // Builds the archive and listens on 127.0.0.1 in a thread of its own; port
  // 0 takes any free port. False with a message when either fails.
  bool start(std::uint16_t port, std::string& error);
  void stop();

  std::string base_url() const;  // http://127.0.0.1:<port>
  // Requests received so far, of any path.
  int requests() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvale_release_host
