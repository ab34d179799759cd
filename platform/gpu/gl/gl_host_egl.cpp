// The headless host: an OpenGL context through EGL on Mesa's surfaceless
// platform. There is no window, so nothing is shown and there are no outputs;
// everything is drawn into textures and read back.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "platform/gpu/gl/gl_api.h"
#include "platform/gpu/gl/gl_host.h"
#include "platform/gpu/gpu_result.h"

namespace {

// The display is shared by the contexts; the last one terminates it.
EGLDisplay s_display = EGL_NO_DISPLAY;
// The number of hosts now holding s_display; the first acquire initializes the display and the
// last release terminates it.
int32_t s_displayUsers = 0;

// When the display is already up, only the count grows. Otherwise the display is set up, and on
// any failure EGL_NO_DISPLAY comes back with no user counted.
EGLDisplay AcquireDisplay() {
  if (s_displayUsers > 0) {
    ++s_displayUsers;
    return s_display;
  }
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  // Asked with EGL_NO_DISPLAY, EGL lists its client extensions.
  if (!GlApi_ListHasWord(clientExtensions, "EGL_MESA_platform_surfaceless")) {
    return EGL_NO_DISPLAY;
  }
  auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (getPlatformDisplay == nullptr) return EGL_NO_DISPLAY;
  EGLDisplay display =
      getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
    return EGL_NO_DISPLAY;
  }
  // Pinning follows eglInitialize, so the driver modules that initialization loaded are among
  // those pinned.
  GlHost_PinDriver();
  s_display = display;
  s_displayUsers = 1;
  return display;
}

// Terminating joins the driver's threads, so none outlive the last device.
void ReleaseDisplay() {
  // Each successful AcquireDisplay needs exactly one matching call.
  if (--s_displayUsers > 0) return;
  eglTerminate(s_display);
  eglReleaseThread();
  s_display = EGL_NO_DISPLAY;
}

class EglHost final : public IGlHost {
 public:
  EglHost(EGLDisplay display, EGLContext context) : display_(display), context_(context) {}
  ~EglHost() override {
    // The context is made not current before it is destroyed, and the display reference is given
    // up last.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
    ReleaseDisplay();
  }

  void* GetProcAddress(const char* name) override {
    return reinterpret_cast<void*>(eglGetProcAddress(name));
  }
  SDL_Window* Window() override { return nullptr; }
  void GetDrawableSize(int32_t* width, int32_t* height) override { *width = *height = 0; }
  void Swap(int32_t) override {}
  // With no window, leaving fullscreen is a no-op that succeeds and entering it is refused.
  int32_t SetFullscreen(bool fullscreen) override {
    return fullscreen ? GPU_ERROR_NOT_CURRENTLY_AVAILABLE : GPU_OK;
  }
  int32_t GetContainingOutput(int32_t* output) override {
    *output = -1;
    return GPU_ERROR_UNSUPPORTED;
  }
  int32_t WaitForVBlank(int32_t) override { return GPU_ERROR_UNSUPPORTED; }
  int32_t GetOutputDesc(int32_t, GpuOutputDesc*) override { return GPU_ERROR_NOT_FOUND; }

 private:
  EGLDisplay display_;
  EGLContext context_;
};

}  // namespace

IGlHost* GlHost_CreateHeadless(int32_t* result) {
  *result = GPU_ERROR_UNSUPPORTED;
  EGLDisplay display = AcquireDisplay();
  if (display == EGL_NO_DISPLAY) return nullptr;
  const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
  EGLContext context = EGL_NO_CONTEXT;
  // A context with no config and no surface needs both extensions, and eglBindAPI selects desktop
  // OpenGL for the eglCreateContext call below.
  if (GlApi_ListHasWord(extensions, "EGL_KHR_surfaceless_context") &&
      GlApi_ListHasWord(extensions, "EGL_KHR_no_config_context") && eglBindAPI(EGL_OPENGL_API)) {
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 3,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  }
  // Each failure from here gives back the display reference taken above.
  if (context == EGL_NO_CONTEXT) {
    ReleaseDisplay();
    return nullptr;
  }
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    eglDestroyContext(display, context);
    ReleaseDisplay();
    return nullptr;
  }
  *result = GPU_OK;
  // The host now owns both the context and the display reference, and its destructor releases
  // them.
  return new EglHost(display, context);
}
