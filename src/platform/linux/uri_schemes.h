#pragma once

#include <webkit2/webkit2.h>

#include "context/asset_table.h"
#include "platform/linux/resource_address.h"

namespace orvale_app_lib::platform {

inline constexpr const char* kAssetScheme = "orvale";
inline constexpr const char* kPageOrigin = "orvale://localhost/";

// orvale://localhost/<key>: the embedded page files.
void register_asset_scheme(WebKitWebContext* ctx, const context::AssetTable* assets);
// orvale-resource://localhost/<percent-encoded path>: local files in scope.
void register_resource_scheme(WebKitWebContext* ctx);

}  // namespace orvale_app_lib::platform
