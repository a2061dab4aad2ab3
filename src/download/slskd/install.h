#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "download/slskd/connect_phase.h"
#include "download/slskd/release_source.h"
#include "error/result.h"
#include "shell/app_handle.h"

namespace orvale_app_lib::download::slskd {

// The pinned release: its tag, and the version in the asset name.
inline constexpr const char* kSlskdVersion = "0.26.0";
// The platform in the asset name, and the program that unpacks its zip.
#if defined(__APPLE__)
inline constexpr const char* kAssetPlatform = "osx-x64";
inline constexpr const char* kArchiveTool = "tar";  // bsdtar
#else
inline constexpr const char* kAssetPlatform = "linux-x64";  // "osx-x64" on macOS
// GNU tar cannot unpack a zip; libarchive's bsdtar is the tar of macOS.
inline constexpr const char* kArchiveTool = "bsdtar";  // "tar" on macOS
#endif

// Limits on the two requests to the release host: the metadata answer as a
// whole, and the archive only while it keeps flowing (its size and the line's
// speed are not known in advance).
inline constexpr std::chrono::seconds kReleaseMetadataTimeout{30};
inline constexpr std::chrono::seconds kReleaseConnectTimeout{30};
inline constexpr std::chrono::seconds kArchiveStallLimit{30};

// Largest release metadata and archive read, far above the release's own
// (tens of KiB, tens of MiB). A host that sends more fails the install.
struct ReleaseLimits {
  std::size_t metadata_bytes = std::size_t{8} << 20;
  std::size_t archive_bytes = std::size_t{512} << 20;
};

// "slskd-{version}-{platform}.zip".
std::string asset_name();

// <configuration folder>/bin/slskd.
Result<std::filesystem::path> binary_path(const shell::AppHandle& app);

// Downloads the pinned release into a work folder of its own (removed
// however it ends), checks its digest, unpacks it with the system's tar and
// copies the executable to `binary` with mode 0755. Reports "downloading"
// and, once the archive is verified, "installing".
Result<void> install(const std::filesystem::path& binary, const ProgressReporter& on_progress,
                     const ReleaseSource& release, const ReleaseLimits& limits = {});

// "sha256:" and the 64 lower-case hex digits of the SHA-256 of `bytes`.
std::string sha256_digest(std::string_view bytes);

}  // namespace orvale_app_lib::download::slskd
