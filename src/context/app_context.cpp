/*
 * Fills an AppContext from the fixed identifier, the given asset table and the embedded window
 * icon, keeping every other default.
 */
#include "context/app_context.h"

namespace orvale_app_lib::context {

AppContext inner(AssetTable assets) {
  AppContext ctx;
  ctx.identifier = kIdentifier;
  ctx.assets = assets;
  ctx.window_icon_rgba = window_icon_rgba();
  return ctx;
}

}  // namespace orvale_app_lib::context
