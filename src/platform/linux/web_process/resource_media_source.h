#pragma once

#include <gst/gst.h>

namespace orvale_app_lib::platform {

// Makes the resource protocol's addresses playable by the web view's media
// player: a GStreamer source that reads the file in place, by the ranges the
// player asks for, on the player's own streaming thread. GStreamer must be
// initialised.
bool register_resource_media_source();

}  // namespace orvale_app_lib::platform
