#pragma once

#include <span>
#include <string>

#include "context/asset_table.h"

namespace orvale_app_lib::context {

struct WindowConfig {
  std::string label = "main";
  std::string start_page = "index.html";
  std::string title = "Orvale";
  int width = 800;
  int height = 700;
  bool resizable = true;
};

struct PackageInfo {
  std::string name = "Orvale";
  std::string version = "0.1.1";
  std::string authors = "you";
  std::string description = "A Serato companion for DJs";
  std::string crate_name = "orvale-app";
};

// Everything the shell needs that is fixed at build time.
struct AppContext {
  PackageInfo package;
  std::string identifier;
  WindowConfig window;
  AssetTable assets;
  std::string companion = "binaries/yt-dlp";
  std::span<const unsigned char> window_icon_rgba;  // 32x32
};

inline constexpr const char* kIdentifier = "app.orvale.desktop";

// Builds the context from the embedded asset table; reads nothing.
AppContext inner(AssetTable assets);

}  // namespace orvale_app_lib::context
