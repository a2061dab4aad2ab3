#include "commands/current_device_info.h"

#include <openssl/rand.h>

#include <array>
#include <cstdio>
#include <stdexcept>

#include "commands/config_dir.h"
#include "config/config_file.h"

namespace orvale_app_lib::commands {

namespace {

// A version 4 UUID in the usual hyphenated lower-case form.
std::string new_uuid_v4() {
  std::array<unsigned char, 16> b{};
  if (RAND_bytes(b.data(), static_cast<int>(b.size())) != 1) {
    throw std::runtime_error("the random source failed");
  }
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  char text[37];
  std::snprintf(text, sizeof text,
                "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                b[15]);
  return text;
}

}  // namespace

Result<account::DeviceInfo> current_device_info(const shell::AppHandle& app) {
  ORVALE_ASSIGN(auto dir, config_dir(app));
  ORVALE_ASSIGN(auto settings, config::load(dir));
  if (!settings.installation_id) {
    settings.installation_id = new_uuid_v4();
    ORVALE_TRY(config::save(dir, settings));
  }
  return account::DeviceInfo{*settings.installation_id, account::kPlatform, account::kArch,
                             app.package_version()};
}

}  // namespace orvale_app_lib::commands
