// The OpenGL 3.3 core device. Its calls are spread over files by job:
// gl_device.cpp (creation, queries, release), gl_resources.cpp (textures,
// views, buffers and their contents), gl_shaders.cpp (shaders, input layouts,
// programs), gl_states.cpp (state objects), gl_context.cpp (bindings, clears,
// draws) and gl_swap_chain.cpp (swap chain, present, outputs); every state
// call passes the record of the context's state (gl_state_cache.h).
//
// The context's framebuffer bindings are ours throughout: the draw
// framebuffer is drawFbo_, which carries the bound render targets, or the
// window's own while a back buffer that is the window is bound; the read
// framebuffer is readFbo_, and the active texture unit is the scratch unit
// above the shader slots, so uploads never disturb bindings.
//
// Textures keep row 0 at the top by drawing upside down (the vertex
// shaders negate y); the window's framebuffer is drawn the right way up,
// with y-flipped viewports and scissors and the other winding in front.
// Its depth-stencil buffer, when it has one, stands for the swap chain's
// depth buffer and is bound only with it.
#pragma once

#include <unordered_map>
#include <vector>

#include "platform/gpu/gl/gl_api.h"
#include "platform/gpu/gl/gl_host.h"
#include "platform/gpu/gl/gl_objects.h"
#include "platform/gpu/gl/gl_state_cache.h"
#include "platform/gpu/gpu_device.h"

class GlDevice final : public IGpuDevice {
 public:
  // Takes the host; on failure it is destroyed.
  static int32_t Create(IGlHost* host, GpuDriverKind driver, IGpuDevice** device);
  ~GlDevice() override;

  GpuDriverKind GetDriverKind() override;
  void GetAdapterDesc(GpuAdapterDesc* desc) override;
  GpuFeatureLevel GetFeatureLevel() override;
  int32_t GetMaxTextureSize() override;
  int32_t CheckMultisampleQualityLevels(GpuFormat format, int32_t samples,
                                        int32_t* levels) override;
  int32_t GetDeviceRemovedReason() override;

  int32_t CreateTexture(const GpuTextureDesc& desc, GpuTexture** texture) override;
  int32_t CreateShaderResourceView(GpuTexture* texture, GpuView** view) override;
  int32_t CreateRenderTargetView(GpuTexture* texture, GpuView** view) override;
  int32_t CreateDepthStencilView(GpuTexture* texture, GpuView** view) override;
  int32_t CreateBuffer(const GpuBufferDesc& desc, GpuBuffer** buffer) override;
  int32_t CreateVertexShader(const void* code, size_t size, GpuShader** shader) override;
  int32_t CreatePixelShader(const void* code, size_t size, GpuShader** shader) override;
  int32_t CreateInputLayout(const GpuInputElement* elements, int32_t count, GpuShader* vertexShader,
                            GpuInputLayout** layout) override;
  int32_t CreateBlendState(const GpuBlendDesc& desc, GpuBlendState** state) override;
  int32_t CreateDepthStencilState(const GpuDepthStencilDesc& desc,
                                  GpuDepthStencilState** state) override;
  int32_t CreateRasterizerState(const GpuRasterizerDesc& desc, GpuRasterizerState** state) override;
  int32_t CreateSampler(const GpuSamplerDesc& desc, GpuSampler** sampler) override;
  void Release(void* object) override;

  int32_t UpdateTexture(GpuTexture* texture, int32_t mip, const GpuRect& box, const void* data,
                        int32_t rowPitch) override;
  int32_t ReadTexture(GpuTexture* texture, const GpuRect& box, void* pixels) override;
  int32_t ResolveTexture(GpuTexture* dest, GpuTexture* source) override;
  int32_t CopyTexture(GpuTexture* dest, GpuTexture* source) override;
  int32_t UpdateBuffer(GpuBuffer* buffer, int32_t offset, int32_t size, const void* data) override;
  int32_t MapBuffer(GpuBuffer* buffer, GpuMapMode mode, void** data) override;
  int32_t UnmapBuffer(GpuBuffer* buffer) override;

  int32_t SetRenderTargets(int32_t count, GpuView* const* colour, GpuView* depth) override;
  int32_t SetViewport(const GpuViewport& viewport) override;
  int32_t SetScissorRect(const GpuRect& rect) override;
  int32_t ClearRenderTarget(GpuView* view, const float rgba[4]) override;
  int32_t ClearDepthStencil(GpuView* view, uint32_t flags, float depth, uint8_t stencil) override;
  int32_t SetTopology(GpuTopology topology) override;
  int32_t SetVertexBuffer(GpuBuffer* buffer, int32_t stride, int32_t offset) override;
  int32_t SetInputLayout(GpuInputLayout* layout) override;
  int32_t SetVertexShader(GpuShader* shader) override;
  int32_t SetPixelShader(GpuShader* shader) override;
  int32_t SetShaderResource(int32_t slot, GpuView* view) override;
  int32_t SetSamplers(int32_t first, int32_t count, GpuSampler* const* samplers) override;
  int32_t SetVertexConstantBuffer(int32_t slot, GpuBuffer* buffer) override;
  int32_t SetPixelConstantBuffer(int32_t slot, GpuBuffer* buffer) override;
  int32_t SetBlendState(GpuBlendState* state, const float factor[4]) override;
  int32_t SetDepthStencilState(GpuDepthStencilState* state, uint32_t stencilRef) override;
  int32_t SetRasterizerState(GpuRasterizerState* state) override;
  int32_t Draw(int32_t vertexCount, int32_t startVertex) override;
  int32_t ClearState() override;

  int32_t CreateSwapChain(const GpuSwapChainDesc& desc, GpuSwapChain** chain) override;
  int32_t ResizeSwapChain(GpuSwapChain* chain, int32_t width, int32_t height) override;
  int32_t SetFullscreenState(GpuSwapChain* chain, bool fullscreen) override;
  int32_t GetSwapChainBuffer(GpuSwapChain* chain, GpuTexture** texture) override;
  int32_t GetSwapChainDepthBuffer(GpuSwapChain* chain, GpuTexture** texture) override;
  int32_t Present(GpuSwapChain* chain, int32_t syncInterval) override;
  int32_t GetContainingOutput(GpuSwapChain* chain, int32_t* output) override;
  int32_t WaitForVBlank(int32_t output) override;
  int32_t GetOutputDesc(int32_t output, GpuOutputDesc* desc) override;

 private:
  struct Program {
    GpuShader* vertex;
    GpuShader* pixel;
    GLuint name;  // 0 when linking failed
    GLint windowLocation;  // of the vertex epilogue's uniform
    bool window;  // what the uniform holds
  };

  GlDevice(IGlHost* host, const GlApi& api);
  int32_t Init(GpuDriverKind driver);

  // gl_resources.cpp
  int32_t CreateWindowTexture(int32_t width, int32_t height, GpuFormat format,
                              GpuTexture** texture);
  bool AllocateInWindowOrder(const GpuTextureDesc& desc);
  void DestroyTexture(GpuTexture* texture);
  void DestroyBuffer(GpuBuffer* buffer);
  int32_t CreateView(GpuTexture* texture, GlViewKind kind, GpuView** view);
  void AttachScratch(GLenum binding, GLuint framebuffer, GpuTexture* texture);
  void DetachScratch(GLenum binding, GpuTexture* texture);
  int32_t GlResult(int32_t failure);
  int32_t ReadWindow(const GpuRect& box, void* pixels);
  // gl_shaders.cpp
  int32_t CreateShader(GLenum stage, const void* code, size_t size, GpuShader** shader);
  void DestroyShader(GpuShader* shader);
  Program* ProgramFor(GpuShader* vertex, GpuShader* pixel);
  // gl_states.cpp
  void ApplyBlend(const GpuBlendDesc& desc);
  void ApplyDepthStencil(const GpuDepthStencilDesc& desc, uint32_t stencilRef);
  void ApplyRasterizer(const GpuRasterizerDesc& desc);
  // gl_context.cpp
  void ApplyRenderTargets();
  void BindDrawFramebuffer();
  void ApplyViewport();
  void ApplyScissor();
  void ScissorBox(GLint box[4]) const;
  GLuint VertexArrayFor(int32_t base);
  void ApplyTextures();
  bool ScissorCovers(const GpuTexture* texture) const;
  void RestoreMasks();
  void DoPendingClear(GpuTexture* texture);
  void Unbind(const void* object);
  // gl_swap_chain.cpp
  int32_t MakeBackBuffer(int32_t width, int32_t height, GpuTexture** colour, GpuTexture** depth);
  bool WindowHasDepthStencil();

  IGlHost* host_;
  GlApi gl_;
  // Every state call below goes through it.
  GlStateCache state_{gl_};

  GpuDriverKind driverKind_ = GPU_DRIVER_HARDWARE;
  GpuAdapterDesc adapter_ = {};
  int32_t maxTextureSize_ = 0;
  int32_t maxColourSamples_ = 1;
  int32_t maxDepthSamples_ = 1;
  float maxAnisotropy_ = 0.0f;  // 0 without anisotropic filtering

  GLuint vertexArray_ = 0;
  GLuint drawFbo_ = 0;
  GLuint readFbo_ = 0;
  GLuint writeFbo_ = 0;

  // What the application bound.
  GpuView* targets_[GPU_MAX_RENDER_TARGETS] = {};
  GpuView* depthTarget_ = nullptr;
  GpuView* resources_[GPU_MAX_SHADER_RESOURCES] = {};
  // Slots whose view changed since the last draw: textures are bound for a
  // draw, so a frame that binds a stage's placeholder and then the same
  // texture as before changes nothing in the context.
  uint32_t resourcesChanged_ = 0;
  GpuBuffer* vertexBuffer_ = nullptr;
  int32_t stride_ = 0;
  int32_t offset_ = 0;
  GpuInputLayout* layout_ = nullptr;
  GpuShader* vertexShader_ = nullptr;
  GpuShader* pixelShader_ = nullptr;
  GLenum mode_ = 0;
  // GL_POINTS is 0, so the mode cannot say whether a topology was set.
  bool hasTopology_ = false;

  // What the context holds now.
  GpuBlendDesc blendDesc_ = {};
  GpuDepthStencilDesc depthDesc_ = {};
  uint32_t stencilRef_ = 0;
  GpuRasterizerDesc rasterDesc_ = {};
  GLuint attached_[GPU_MAX_RENDER_TARGETS] = {};
  GLuint attachedDepth_ = 0;
  GLenum drawBuffers_[GPU_MAX_RENDER_TARGETS] = {};
  bool drawBuffersSet_ = false;
  bool fboComplete_ = false;  // drawFbo_ with what is attached now
  bool hasTargets_ = false;
  bool targetsComplete_ = false;
  bool windowBound_ = false;  // the window's framebuffer is the draw framebuffer
  // The window's own depth-stencil buffer is bound with it.
  bool windowDepthBound_ = false;
  int32_t windowHeight_ = 0;  // its height when it was bound
  GpuViewport viewport_ = {};  // as set, row 0 at the top
  GpuRect scissor_ = {};
  bool viewportSet_ = false;
  bool scissorSet_ = false;
  GpuInputLayout* inputLayout_ = nullptr;
  GpuBuffer* inputBuffer_ = nullptr;
  int32_t inputStride_ = 0;
  int32_t inputBase_ = -1;
  GLuint program_ = 0;
  GLuint boundSamplers_[GPU_MAX_SAMPLERS] = {};

  std::vector<Program> programs_;
  // Samplers by description, each holding one reference of the cache's own
  // until the device goes: callers make their samplers anew on every state
  // change, mostly with a description made before, and binding the same
  // sampler again spares the driver new sampler state for the next draw.
  struct CachedSampler {
    GpuSamplerDesc desc;
    GpuSampler* sampler;
  };
  std::vector<CachedSampler> samplerCache_;
  // Vertex arrays by input, hashed: a game may draw many buffers of its own
  // a frame, and each change of input looks its array up.
  struct VertexInput {
    const GpuInputLayout* layout;
    const GpuBuffer* buffer;
    int32_t stride;
    int32_t base;
    bool operator==(const VertexInput&) const = default;
  };
  struct VertexInputHash {
    size_t operator()(const VertexInput& input) const;
  };
  std::unordered_map<VertexInput, GLuint, VertexInputHash> vertexInputs_;
};
