/*
 * Checks page_rendering_for, which maps an optional GL renderer name to drawing pages on the CPU
 * or on the GPU.
 */
#include "platform/page_rendering.h"

#include <gtest/gtest.h>

namespace orvale_app_lib::platform {
namespace {

TEST(PageRendering, SoftwareGlOrNoneDrawsOnTheCpuAndAGpuDrawsWithIt) {
  struct Case {
    std::optional<std::string> renderer;
    PageRendering drawn;
  };
  // These give cpu: software rasterizers, including one wrapped in a zink string, an empty name
  // and no GL at all. The AMD and SVGA3D names mention LLVM and still give gpu, so the word LLVM
  // alone does not choose cpu.
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", PageRendering::cpu},
      {"softpipe", PageRendering::cpu},
      {"Mesa DRI swrast", PageRendering::cpu},
      {"Software Rasterizer", PageRendering::cpu},
      {"Google SwiftShader", PageRendering::cpu},
      {"zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits) (MESA_LLVMPIPE))", PageRendering::cpu},
      {"", PageRendering::cpu},
      {std::nullopt, PageRendering::cpu},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", PageRendering::gpu},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", PageRendering::gpu},
      {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", PageRendering::gpu},
      {"SVGA3D; build: RELEASE;  LLVM;", PageRendering::gpu},
  };
  for (const auto& c : cases)
    EXPECT_EQ(page_rendering_for(c.renderer), c.drawn) << c.renderer.value_or("(no GL)");
}

}  // namespace
}  // namespace orvale_app_lib::platform
