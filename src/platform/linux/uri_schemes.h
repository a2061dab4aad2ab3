#pragma once

#include <webkit2/webkit2.h>

#include "context/asset_table.h"
#include "platform/linux/answer_store.h"
#include "platform/linux/resource_address.h"

namespace orvale_app_lib::platform {

inline constexpr const char* kAssetScheme = "orvale";
inline constexpr const char* kPageOrigin = "orvale://localhost/";

// What the page's own scheme serves: the embedded page files, and the
// answers kept for the page to fetch.
struct PageFiles {
  const context::AssetTable* assets;
  AnswerStore* answers;
};

// orvale://localhost/<key>: the embedded page files; orvale://localhost/answers/<n>:
// the kept answer numbered n, once.
void register_asset_scheme(WebKitWebContext* ctx, const PageFiles* files);
// orvale-resource://localhost/<percent-encoded path>: local files in scope.
void register_resource_scheme(WebKitWebContext* ctx);

}  // namespace orvale_app_lib::platform
