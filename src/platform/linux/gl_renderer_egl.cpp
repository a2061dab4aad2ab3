/*
 * Learns the GPU renderer's name without any window: it picks an EGL display, makes a throwaway
 * OpenGL ES 2 context on a 1x1 offscreen pbuffer, reads GL_RENDERER, and tears everything down
 * again. Any failed step yields no name rather than an error.
 */
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstring>

#include "platform/page_rendering.h"

namespace orvale_app_lib::platform {
namespace {

// Matches whole space-separated names only: in "EGL_X_foobar EGL_X_foo", the hit inside
// "EGL_X_foobar" fails the end check, and searching again from one past it finds the exact
// "EGL_X_foo".
bool has_extension(const char* list, const char* name) {
  if (!list) return false;
  const std::size_t length = std::strlen(name);
  for (const char* at = std::strstr(list, name); at; at = std::strstr(at + 1, name)) {
    const bool starts = at == list || at[-1] == ' ';
    const bool ends = at[length] == '\0' || at[length] == ' ';
    if (starts && ends) return true;
  }
  return false;
}

// Where no window system is needed, as the web processes draw: Mesa's
// surfaceless platform picks the GPU's render node when there is one and
// its software renderer when not; other drivers answer the default display.
EGLDisplay page_display() {
  // Asking EGL_NO_DISPLAY gives the client extensions, or null where those are unsupported, which
  // counts as no match.
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (has_extension(client, "EGL_MESA_platform_surfaceless")) {
    auto get_platform_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (get_platform_display)
      return get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  }
  return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

std::optional<std::string> renderer_of(EGLDisplay display) {
  const EGLint config_wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                  EGL_OPENGL_ES2_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configs = 0;
  // A call that succeeds but matches no config leaves `configs` at 0, which fails too.
  if (!eglBindAPI(EGL_OPENGL_ES_API) ||
      !eglChooseConfig(display, config_wanted, &config, 1, &configs) || configs == 0)
    return std::nullopt;
  const EGLint context_wanted[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_wanted);
  if (context == EGL_NO_CONTEXT) return std::nullopt;
  const EGLint surface_wanted[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
  EGLSurface surface = eglCreatePbufferSurface(display, config, surface_wanted);
  std::optional<std::string> renderer;
  // A failed surface or make-current still falls through, so the context is destroyed either way.
  if (surface != EGL_NO_SURFACE && eglMakeCurrent(display, surface, surface, context)) {
    if (const auto* name = glGetString(GL_RENDERER)) renderer = reinterpret_cast<const char*>(name);
    // The context is released from the thread before it and the surface are destroyed.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
  eglDestroyContext(display, context);
  return renderer;
}

}  // namespace

std::optional<std::string> gl_renderer() {
  EGLDisplay display = page_display();
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return std::nullopt;
  auto renderer = renderer_of(display);
  eglTerminate(display);
  // Frees this thread's EGL state as well, since the display was only borrowed for this query.
  eglReleaseThread();
  return renderer;
}

}  // namespace orvale_app_lib::platform
