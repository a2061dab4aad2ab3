#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvale_app_lib::context {

// One file of the page build, Brotli-compressed into the executable.
struct Asset {
  std::string_view key;  // "/index.html", "/assets/..."
  std::string_view mime;
  const unsigned char* data;
  std::size_t size;
  std::size_t raw_size;
};

struct AssetTable {
  std::span<const Asset> assets;
  const Asset* find(std::string_view key) const;
  // Decompressed bytes; nothing when the key is unknown.
  std::optional<std::string> read(std::string_view key) const;
};

// Generated at build time from the page build.
AssetTable embedded_assets();

// The window icon, 32 by 32 pixels of raw RGBA.
std::span<const unsigned char> window_icon_rgba();

}  // namespace orvale_app_lib::context
