// Handles, formats and object descriptions of the graphics device layer.
// Enumerations that the engine also numbers (blend factors, comparisons,
// stencil operations, vertex usages and element types, primitive kinds) use
// the engine's numbers, so the back end passes its values through.
#pragma once

#include <cstdint>

struct SDL_Window;

// Objects a device makes; only the backend that made one sees inside it.
struct GpuTexture;
struct GpuView;
struct GpuBuffer;
struct GpuShader;
struct GpuInputLayout;
struct GpuBlendState;
struct GpuDepthStencilState;
struct GpuRasterizerState;
struct GpuSampler;
struct GpuSwapChain;

constexpr int32_t GPU_MAX_RENDER_TARGETS = 4;
constexpr int32_t GPU_MAX_SHADER_RESOURCES = 16;
constexpr int32_t GPU_MAX_SAMPLERS = 16;
constexpr int32_t GPU_MAX_CONSTANT_BUFFERS = 14;
// Uniform-block binding points: vertex slot s is binding s, pixel slot s is
// binding GPU_PIXEL_CONSTANT_BINDING + s. Shaders declare them with
// layout(std140, binding = n).
constexpr int32_t GPU_PIXEL_CONSTANT_BINDING = 16;

enum GpuBackendKind : int32_t {
  GPU_BACKEND_NULL = 0,         // device creation fails; nothing is drawn
  GPU_BACKEND_GL_WINDOW = 1,    // OpenGL 3.3 core on an SDL window
  GPU_BACKEND_GL_HEADLESS = 2,  // OpenGL 3.3 core through EGL, no display
};

// What device creation runs on. The window backend needs the game window,
// made with SDL_WINDOW_OPENGL; the others ignore it.
struct GpuBackend {
  GpuBackendKind kind;
  SDL_Window* window;
};

enum GpuDriverKind : int32_t {
  GPU_DRIVER_HARDWARE = 1,
  GPU_DRIVER_SOFTWARE = 2,
};

// Ordered like the levels they stand for; derived from the largest texture.
enum GpuFeatureLevel : int32_t {
  GPU_FEATURE_LEVEL_9_1 = 0x9100,
  GPU_FEATURE_LEVEL_9_3 = 0x9300,
  GPU_FEATURE_LEVEL_10_0 = 0xA000,
  GPU_FEATURE_LEVEL_11_0 = 0xB000,
};

struct GpuAdapterDesc {
  char description[128];  // the renderer's name
  char vendor[128];
};

enum GpuFormat : int32_t {
  GPU_FORMAT_UNKNOWN = 0,
  GPU_FORMAT_RGBA8 = 1,   // bytes red, green, blue, alpha
  GPU_FORMAT_B5G6R5 = 2,  // 16 bits: blue in bits 0-4, green 5-10, red 11-15
  GPU_FORMAT_R16F = 3,
  GPU_FORMAT_R32F = 4,
  GPU_FORMAT_D24S8 = 5,
};

constexpr uint32_t GPU_BIND_SHADER_RESOURCE = 0x1;
constexpr uint32_t GPU_BIND_RENDER_TARGET = 0x2;
constexpr uint32_t GPU_BIND_DEPTH_STENCIL = 0x4;

struct GpuTextureDesc {
  int32_t width;
  int32_t height;
  int32_t mipLevels;  // 1 .. the full chain
  int32_t samples;    // 1, or 2/4/8/16 for a multisampled texture of one level
  GpuFormat format;
  uint32_t bindFlags;
};

// Texel rectangles and scissor rectangles; right and bottom are exclusive.
struct GpuRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

enum GpuBufferKind : int32_t {
  GPU_BUFFER_VERTEX = 1,
  GPU_BUFFER_CONSTANT = 2,  // a std140 uniform block; size a multiple of 16
};

enum GpuUsage : int32_t {
  GPU_USAGE_DEFAULT = 0,  // written with UpdateBuffer
  GPU_USAGE_DYNAMIC = 1,  // written through MapBuffer
};

struct GpuBufferDesc {
  int32_t size;
  GpuBufferKind kind;
  GpuUsage usage;
};

enum GpuMapMode : int32_t {
  GPU_MAP_DISCARD = 1,       // old contents may be gone
  GPU_MAP_NO_OVERWRITE = 2,  // caller promises not to touch bytes in use
};

// Vertex usages; the attribute location a shader input must use for each is
// GpuSemantic_Location's.
enum GpuSemantic : int32_t {
  GPU_SEMANTIC_POSITION = 1,
  GPU_SEMANTIC_COLOR = 2,
  GPU_SEMANTIC_NORMAL = 3,
  GPU_SEMANTIC_TEXCOORD = 4,
  GPU_SEMANTIC_BLENDWEIGHT = 5,
  GPU_SEMANTIC_BLENDINDICES = 6,
  GPU_SEMANTIC_PSIZE = 7,
  GPU_SEMANTIC_TANGENT = 8,
  GPU_SEMANTIC_BINORMAL = 9,
  GPU_SEMANTIC_TESSFACTOR = 10,
  GPU_SEMANTIC_POSITIONT = 11,
  GPU_SEMANTIC_FOG = 12,
  GPU_SEMANTIC_DEPTH = 13,
  GPU_SEMANTIC_SAMPLE = 14,
};

enum GpuElementFormat : int32_t {
  GPU_ELEMENT_FLOAT1 = 1,
  GPU_ELEMENT_FLOAT2 = 2,
  GPU_ELEMENT_FLOAT3 = 3,
  GPU_ELEMENT_FLOAT4 = 4,
  GPU_ELEMENT_RGBA8_UNORM = 5,  // read as vec4 0..1
  GPU_ELEMENT_RGBA8_UINT = 6,   // read as uvec4
};

struct GpuInputElement {
  GpuSemantic semantic;
  int32_t index;  // semantic index: TEXCOORD1 has index 1
  GpuElementFormat format;
  int32_t offset;  // bytes from the vertex start
};

// The fixed attribute location of a semantic: POSITION0 0, COLOR0 1,
// NORMAL0 2, TEXCOORD0-7 3-10, COLOR1 11, BLENDWEIGHT0 12, BLENDINDICES0 13,
// TANGENT0 14, BINORMAL0 15; -1 for any other.
int32_t GpuSemantic_Location(GpuSemantic semantic, int32_t index);

enum GpuTopology : int32_t {
  GPU_TOPOLOGY_POINT_LIST = 1,
  GPU_TOPOLOGY_LINE_LIST = 2,
  GPU_TOPOLOGY_LINE_STRIP = 3,
  GPU_TOPOLOGY_TRIANGLE_LIST = 4,
  GPU_TOPOLOGY_TRIANGLE_STRIP = 5,
};

enum GpuBlend : int32_t {
  GPU_BLEND_ZERO = 1,
  GPU_BLEND_ONE = 2,
  GPU_BLEND_SRC_COLOR = 3,
  GPU_BLEND_INV_SRC_COLOR = 4,
  GPU_BLEND_SRC_ALPHA = 5,
  GPU_BLEND_INV_SRC_ALPHA = 6,
  GPU_BLEND_DEST_ALPHA = 7,
  GPU_BLEND_INV_DEST_ALPHA = 8,
  GPU_BLEND_DEST_COLOR = 9,
  GPU_BLEND_INV_DEST_COLOR = 10,
  GPU_BLEND_SRC_ALPHA_SAT = 11,
  GPU_BLEND_FACTOR = 14,
  GPU_BLEND_INV_FACTOR = 15,
};

enum GpuBlendOp : int32_t {
  GPU_BLEND_OP_ADD = 1,
  GPU_BLEND_OP_SUBTRACT = 2,
  GPU_BLEND_OP_REV_SUBTRACT = 3,
  GPU_BLEND_OP_MIN = 4,
  GPU_BLEND_OP_MAX = 5,
};

constexpr uint8_t GPU_WRITE_RED = 1;
constexpr uint8_t GPU_WRITE_GREEN = 2;
constexpr uint8_t GPU_WRITE_BLUE = 4;
constexpr uint8_t GPU_WRITE_ALPHA = 8;
constexpr uint8_t GPU_WRITE_ALL = 15;

// Blending of render target 0; the others follow it.
struct GpuBlendDesc {
  bool enable;
  GpuBlend srcColor;
  GpuBlend destColor;
  GpuBlendOp colorOp;
  GpuBlend srcAlpha;
  GpuBlend destAlpha;
  GpuBlendOp alphaOp;
  uint8_t writeMask;
};

enum GpuComparison : int32_t {
  GPU_COMPARE_NEVER = 1,
  GPU_COMPARE_LESS = 2,
  GPU_COMPARE_EQUAL = 3,
  GPU_COMPARE_LESS_EQUAL = 4,
  GPU_COMPARE_GREATER = 5,
  GPU_COMPARE_NOT_EQUAL = 6,
  GPU_COMPARE_GREATER_EQUAL = 7,
  GPU_COMPARE_ALWAYS = 8,
};

enum GpuStencilOp : int32_t {
  GPU_STENCIL_KEEP = 1,
  GPU_STENCIL_ZERO = 2,
  GPU_STENCIL_REPLACE = 3,
  GPU_STENCIL_INCR_SAT = 4,
  GPU_STENCIL_DECR_SAT = 5,
  GPU_STENCIL_INVERT = 6,
  GPU_STENCIL_INCR = 7,
  GPU_STENCIL_DECR = 8,
};

struct GpuStencilFace {
  GpuStencilOp fail;
  GpuStencilOp depthFail;
  GpuStencilOp pass;
  GpuComparison func;
};

struct GpuDepthStencilDesc {
  bool depthEnable;
  bool depthWrite;
  GpuComparison depthFunc;
  bool stencilEnable;
  uint8_t stencilReadMask;
  uint8_t stencilWriteMask;
  GpuStencilFace front;
  GpuStencilFace back;
};

enum GpuFill : int32_t {
  GPU_FILL_WIREFRAME = 2,
  GPU_FILL_SOLID = 3,
};

enum GpuCull : int32_t {
  GPU_CULL_NONE = 1,
  GPU_CULL_FRONT = 2,
  GPU_CULL_BACK = 3,
};

// Front faces are those drawn clockwise on screen.
struct GpuRasterizerDesc {
  GpuFill fill;
  GpuCull cull;
  bool scissorEnable;
};

// The states that binding a null state object selects.
extern const GpuBlendDesc GPU_DEFAULT_BLEND;
extern const GpuDepthStencilDesc GPU_DEFAULT_DEPTH_STENCIL;
extern const GpuRasterizerDesc GPU_DEFAULT_RASTERIZER;

enum GpuFilter : int32_t {
  GPU_FILTER_POINT = 0,
  GPU_FILTER_LINEAR = 1,
};

enum GpuAddress : int32_t {
  GPU_ADDRESS_WRAP = 1,
  GPU_ADDRESS_CLAMP = 3,
};

struct GpuSamplerDesc {
  GpuFilter minFilter;
  GpuFilter magFilter;
  GpuFilter mipFilter;
  bool anisotropic;  // overrides the three filters
  GpuAddress addressU;
  GpuAddress addressV;
  float mipBias;
  int32_t maxAnisotropy;
  float minLod;
  float maxLod;
};

// Top-left origin, as every rectangle of the layer.
struct GpuViewport {
  float x;
  float y;
  float width;
  float height;
  float minDepth;
  float maxDepth;
};

constexpr uint32_t GPU_CLEAR_DEPTH = 1;
constexpr uint32_t GPU_CLEAR_STENCIL = 2;

struct GpuSwapChainDesc {
  SDL_Window* window;  // the device's window; ignored without one
  int32_t width;
  int32_t height;
  bool fullscreen;
};

struct GpuOutputDesc {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
  int32_t refreshNumerator;  // 0 / 0 when the rate is unknown
  int32_t refreshDenominator;
  int32_t bitsPerPixel;  // 32 for any desktop format of four bytes a pixel
};
