// The OpenGL device: creation on a host, what it reports about itself, and
// the release of every kind of object.
#include "platform/gpu/gl/gl_device.h"

#include <cstdio>
#include <cstring>

#include "platform/gpu/gl/gpu_gl.h"

namespace {

// Passed to GlApi_Load with the host as an opaque pointer, so each entry point is looked up
// through that host's GetProcAddress.
void* HostLookup(void* host, const char* name) {
  return static_cast<IGlHost*>(host)->GetProcAddress(name);
}

// A renderer string that contains any of these names, case-sensitively and anywhere in it, counts
// as software; every other string counts as hardware.
bool IsSoftwareRenderer(const char* renderer) {
  static const char* const kSoftware[] = {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"};
  for (const char* name : kSoftware) {
    if (std::strstr(renderer, name) != nullptr) return true;
  }
  return false;
}

// Returns an empty string in place of null, so callers can hand the result straight to strstr and
// snprintf.
const char* GlText(const GlApi& gl, GLenum name) {
  const char* text = reinterpret_cast<const char*>(gl.GetString(name));
  return text != nullptr ? text : "";
}

}  // namespace

GlDevice::GlDevice(IGlHost* host, const GlApi& api) : host_(host), gl_(api) {}

// The samplers in the cache go through Release, which unbinds and deletes each one. The host is
// deleted last, after every GL object the device made has been deleted.
GlDevice::~GlDevice() {
  for (const CachedSampler& cached : samplerCache_) Release(cached.sampler);
  for (const Program& program : programs_) gl_.DeleteProgram(program.name);
  gl_.DeleteVertexArrays(1, &vertexArray_);
  for (const auto& [input, name] : vertexInputs_) gl_.DeleteVertexArrays(1, &name);
  const GLuint framebuffers[] = {drawFbo_, readFbo_, writeFbo_};
  gl_.DeleteFramebuffers(3, framebuffers);
  delete host_;
}

// Takes ownership of the host in every case: it deletes the host itself if the entry points fail
// to load, and the device's destructor deletes it if Init fails. On any failure *device stays
// null.
int32_t GlDevice::Create(IGlHost* host, GpuDriverKind driver, IGpuDevice** device) {
  *device = nullptr;
  GlApi api;
  if (!GlApi_Load(&api, HostLookup, host)) {
    delete host;
    return GPU_ERROR_UNSUPPORTED;
  }
  GlDevice* created = new GlDevice(host, api);
  int32_t result = created->Init(driver);
  if (Gpu_Failed(result)) {
    delete created;
    return result;
  }
  *device = created;
  return GPU_OK;
}

int32_t GlDevice::Init(GpuDriverKind driver) {
  const char* renderer = GlText(gl_, GL_RENDERER);
  // Only the renderer string decides the kind, and Draw splits long triangle lists when it is
  // software.
  driverKind_ = IsSoftwareRenderer(renderer) ? GPU_DRIVER_SOFTWARE : GPU_DRIVER_HARDWARE;
  // A software renderer is not the hardware device that was asked for; a
  // software request takes whatever renders.
  if (driver == GPU_DRIVER_HARDWARE && driverKind_ == GPU_DRIVER_SOFTWARE) {
    return GPU_ERROR_UNSUPPORTED;
  }
  // Shaders name their block and sampler bindings in the source.
  if (!GlApi_HasExtension(gl_, "GL_ARB_shading_language_420pack")) return GPU_ERROR_UNSUPPORTED;
  std::snprintf(adapter_.description, sizeof adapter_.description, "%s", renderer);
  std::snprintf(adapter_.vendor, sizeof adapter_.vendor, "%s", GlText(gl_, GL_VENDOR));

  GLint value = 0;
  gl_.GetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
  maxTextureSize_ = value;
  GLint samples = 1;
  gl_.GetIntegerv(GL_MAX_SAMPLES, &samples);
  gl_.GetIntegerv(GL_MAX_COLOR_TEXTURE_SAMPLES, &value);
  // The colour limit is the smaller of the two sample limits: with GL_MAX_SAMPLES at 8 and
  // GL_MAX_COLOR_TEXTURE_SAMPLES at 4, it is 4.
  maxColourSamples_ = value < samples ? value : samples;
  gl_.GetIntegerv(GL_MAX_DEPTH_TEXTURE_SAMPLES, &value);
  maxDepthSamples_ = value < samples ? value : samples;
  // Without either extension, maxAnisotropy_ is left as it was.
  if (GlApi_HasExtension(gl_, "GL_EXT_texture_filter_anisotropic") ||
      GlApi_HasExtension(gl_, "GL_ARB_texture_filter_anisotropic")) {
    GLint largest = 1;
    gl_.GetIntegerv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &largest);
    maxAnisotropy_ = static_cast<float>(largest);
  }

  // This vertex array is bound until the first draw binds one from VertexArrayFor, and the
  // destructor deletes it.
  gl_.GenVertexArrays(1, &vertexArray_);
  gl_.BindVertexArray(vertexArray_);
  gl_.GenFramebuffers(1, &drawFbo_);
  gl_.GenFramebuffers(1, &readFbo_);
  gl_.GenFramebuffers(1, &writeFbo_);
  state_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_);
  state_.BindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
  // This unit is one past every shader resource slot, the same scratch unit that ApplyTextures
  // passes on. Leaving it active keeps other texture binds off the bound resources.
  gl_.ActiveTexture(GL_TEXTURE0 + GPU_MAX_SHADER_RESOURCES);
  // An alignment of 1 lets rows of any byte width pack and unpack with no padding.
  gl_.PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // The vertex shaders' y flip mirrors winding: clockwise on screen stays
  // front. Dithering would change 16-bit results the design does not dither.
  state_.FrontFace(GL_CCW);
  gl_.Disable(GL_DITHER);
  // ClearState sets every binding and state to its default, and the caches drop any binding left
  // from an earlier one. Only then does GetError report a failure from any step of the setup.
  ClearState();
  return gl_.GetError() == GL_NO_ERROR ? GPU_OK : GPU_ERROR_UNSUPPORTED;
}

GpuDriverKind GlDevice::GetDriverKind() { return driverKind_; }

void GlDevice::GetAdapterDesc(GpuAdapterDesc* desc) { *desc = adapter_; }

// Only the largest texture size picks the level: 8192 gives 10_0, and 2048 gives 9_1.
GpuFeatureLevel GlDevice::GetFeatureLevel() {
  if (maxTextureSize_ >= 16384) return GPU_FEATURE_LEVEL_11_0;
  if (maxTextureSize_ >= 8192) return GPU_FEATURE_LEVEL_10_0;
  if (maxTextureSize_ >= 4096) return GPU_FEATURE_LEVEL_9_3;
  return GPU_FEATURE_LEVEL_9_1;
}

int32_t GlDevice::GetMaxTextureSize() { return maxTextureSize_; }

int32_t GlDevice::CheckMultisampleQualityLevels(GpuFormat format, int32_t samples,
                                                int32_t* levels) {
  *levels = 0;
  // A format outside this range fails, and *levels stays 0.
  if (format < GPU_FORMAT_RGBA8 || format > GPU_FORMAT_D24S8) return GPU_ERROR_INVALID_ARG;
  int32_t largest = format == GPU_FORMAT_D24S8 ? maxDepthSamples_ : maxColourSamples_;
  // Only a power-of-two count up to the format's limit gets a level. With a limit of 8, a count of
  // 4 gives 1 level, while 6 or 16 gives 0.
  bool powerOfTwo = samples > 0 && (samples & (samples - 1)) == 0;
  if (powerOfTwo && samples <= largest) *levels = 1;
  return GPU_OK;
}

// Without a robust context the driver never reports a lost device.
int32_t GlDevice::GetDeviceRemovedReason() { return GPU_OK; }

void GlDevice::Release(void* object) {
  if (object == nullptr) return;
  GlObject* header = static_cast<GlObject*>(object);
  // The object is destroyed only when the last reference goes. Unbind runs first, so no cached
  // binding still names the object once it is freed.
  if (--header->refs > 0) return;
  Unbind(object);
  switch (header->kind) {
    case GlKind::kTexture: DestroyTexture(static_cast<GpuTexture*>(object)); return;
    case GlKind::kView: {
      GpuView* view = static_cast<GpuView*>(object);
      GpuTexture* texture = view->texture;
      delete view;
      // A view holds a reference to its texture, and that reference is given up only after the
      // view itself is deleted.
      Release(texture);
      return;
    }
    case GlKind::kBuffer: DestroyBuffer(static_cast<GpuBuffer*>(object)); return;
    case GlKind::kShader: DestroyShader(static_cast<GpuShader*>(object)); return;
    case GlKind::kInputLayout: delete static_cast<GpuInputLayout*>(object); return;
    case GlKind::kBlendState: delete static_cast<GpuBlendState*>(object); return;
    case GlKind::kDepthStencilState: delete static_cast<GpuDepthStencilState*>(object); return;
    case GlKind::kRasterizerState: delete static_cast<GpuRasterizerState*>(object); return;
    case GlKind::kSampler: {
      GpuSampler* sampler = static_cast<GpuSampler*>(object);
      // Deleting a sampler unbinds it from every unit.
      for (GLuint& bound : boundSamplers_) {
        if (bound == sampler->name) bound = 0;
      }
      gl_.DeleteSamplers(1, &sampler->name);
      delete sampler;
      return;
    }
    case GlKind::kSwapChain: {
      GpuSwapChain* chain = static_cast<GpuSwapChain*>(object);
      GpuTexture* backBuffer = chain->backBuffer;
      GpuTexture* depthBuffer = chain->depthBuffer;
      delete chain;
      // Release returns at once on null, so a chain with no depth buffer is handled.
      Release(backBuffer);
      Release(depthBuffer);
      return;
    }
  }
}

int32_t GpuGl_CreateWindowDevice(SDL_Window* window, GpuDriverKind driver, IGpuDevice** device) {
  *device = nullptr;
  int32_t result = GPU_OK;
  // If no host can be made, the host's own error code is returned. Otherwise Create owns the host
  // from here on, even if it fails.
  IGlHost* host = GlHost_CreateWindow(window, &result);
  if (host == nullptr) return result;
  return GlDevice::Create(host, driver, device);
}

int32_t GpuGl_CreateHeadlessDevice(GpuDriverKind driver, IGpuDevice** device) {
  *device = nullptr;
  int32_t result = GPU_OK;
  IGlHost* host = GlHost_CreateHeadless(&result);
  if (host == nullptr) return result;
  return GlDevice::Create(host, driver, device);
}
