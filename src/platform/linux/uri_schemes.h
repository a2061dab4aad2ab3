#pragma once

#include <webkit2/webkit2.h>

#include "context/asset_table.h"
#include "platform/linux/resource_address.h"

namespace orvale_app_lib::platform {

inline constexpr const char* kAssetScheme = "orvale";
inline constexpr const char* kPageOrigin = "orvale://localhost/";

// What the page's own scheme serves: the embedded page files.
struct PageFiles {
  const context::AssetTable* assets;
};

// orvale://localhost/<key>: the embedded page files.
void register_asset_scheme(WebKitWebContext* ctx, const PageFiles* files);
// orvale-resource://localhost/<percent-encoded path>: local files in scope.
void register_resource_scheme(WebKitWebContext* ctx);

}  // namespace orvale_app_lib::platform
