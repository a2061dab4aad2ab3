#pragma once

#include <optional>
#include <string>

namespace orvale_app_lib::platform {

// How the web view draws the page: with the GPU, or on the CPU alone.
enum class PageRendering { gpu, cpu };

// Software GL (Mesa's llvmpipe, softpipe or swrast, and the like, as in
// virtual machines and under a virtual X server) only imitates a GPU, and
// WebKit's GPU painting has crashed the page's process in it; with no GL
// at all there is nothing to accelerate. `gl_renderer` is GL's own name for
// its renderer, nothing when no GL context could be made.
PageRendering page_rendering_for(const std::optional<std::string>& gl_renderer);

// The renderer of a GL context made the way the web view's processes make
// theirs; nothing when none can be made.
std::optional<std::string> gl_renderer();

}  // namespace orvale_app_lib::platform
