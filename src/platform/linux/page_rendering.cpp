/*
 * Chooses CPU or GPU page rendering from the OpenGL renderer's name: no name, an empty name, or a
 * known software rasterizer means CPU.
 */
#include "platform/page_rendering.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace orvale_app_lib::platform {

PageRendering page_rendering_for(const std::optional<std::string>& gl_renderer) {
  if (!gl_renderer) return PageRendering::cpu;
  std::string name = *gl_renderer;
  // Lowercased so matching ignores case: "LLVMpipe" becomes "llvmpipe" and matches.
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  constexpr std::array<std::string_view, 6> software = {
      "llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader", "lavapipe"};
  // A match is a substring, so any renderer name that contains one of these words counts as
  // software.
  const bool emulated = std::any_of(software.begin(), software.end(), [&](std::string_view s) {
    return name.find(s) != std::string::npos;
  });
  return emulated || name.empty() ? PageRendering::cpu : PageRendering::gpu;
}

}  // namespace orvale_app_lib::platform
