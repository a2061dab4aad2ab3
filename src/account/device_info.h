#pragma once

#include <string>

namespace orvale_app_lib::account {

// What a sign-in tells the service about this installation.
struct DeviceInfo {
  std::string installation_id;
  std::string platform;
  std::string arch;
  std::string app_version;
};

// The build's own platform and architecture as the service knows them.
#if defined(__APPLE__)
inline constexpr const char* kPlatform = "macos";
#else
inline constexpr const char* kPlatform = "linux";  // "macos" on macOS
#endif
inline constexpr const char* kArch = "x64";
inline constexpr const char* kUpdateChannel = "stable";

}  // namespace orvale_app_lib::account
