// The built-in shaders in GLSL 330 and the input layouts of the built-in
// strides. What they compute: clip position = position x worldviewprojmat;
// linear fog over view-space depth; the lit stride-36 shader adds 8
// directional and 8 point lights (no attenuation inside a point light's
// range) and the ambient colour; the pixel shaders discard alpha at or below
// the reference while the alpha test is on, then mix in the fog colour. The
// plain pair computes the same colour for draws with neither on: a software
// rasteriser pays for those uniform branches on every pixel.
#include "runner/render/builtin_shaders.h"

#include <string>

#include "runner/render/display.h"

// All null until BuiltinShaders_Create runs, and all null again after BuiltinShaders_Release.
BuiltinShaders g_BuiltinShaders = {};

namespace {

// Passed to the error check as the source name of each creation it reports.
const char kSource[] = "Files\\Graphics_API\\WinMetro\\VertexBuilderM";

// Every source starts with this line, since GLSL requires the version directive to come first.
const char kVersion[] = "#version 330 core\n";

// Vertex slots 0 and 1 (state_manager.cpp fills them).
const char kVertexBlocks[] = R"(
layout(std140, binding = 0) uniform ModelViewProjectionConstantBuffer {
  mat4 worldmat;
  mat4 worldviewmat;
  mat4 worldviewprojmat;
};
layout(std140, binding = 1) uniform MaterialConstantBuffer {
  int lightingenable;
  int fogenable;
  float fogstart;
  float rcpfogrange;
};
out vec4 v_colour;
out vec2 v_texcoord;
out float v_fog;
float FogValue(vec4 position) {
  return fogenable != 0 ? ((worldviewmat * position).z - fogstart) * rcpfogrange : 0.0;
}
)";

// The inputs shared by both stride-36 shaders, so layout36, made against the unlit shader, matches
// the lit one too.
const char kInputs36[] = R"(
layout(location = 0) in vec3 in_position;
layout(location = 2) in vec3 in_normal;
layout(location = 1) in vec4 in_colour;
layout(location = 3) in vec2 in_texcoord;
)";

// The 16-byte vertex has no texture coordinates, so they are set to zero.
const char kMain16[] = R"(
layout(location = 0) in vec3 in_position;
layout(location = 1) in vec4 in_colour;
void main() {
  vec4 position = vec4(in_position, 1.0);
  gl_Position = worldviewprojmat * position;
  v_colour = in_colour;
  v_texcoord = vec2(0.0);
  v_fog = FogValue(position);
}
)";

const char kMain24[] = R"(
layout(location = 0) in vec3 in_position;
layout(location = 1) in vec4 in_colour;
layout(location = 3) in vec2 in_texcoord;
void main() {
  vec4 position = vec4(in_position, 1.0);
  gl_Position = worldviewprojmat * position;
  v_colour = in_colour;
  v_texcoord = in_texcoord;
  v_fog = FogValue(position);
}
)";

const char kMain36[] = R"(
void main() {
  vec4 position = vec4(in_position, 1.0);
  gl_Position = worldviewprojmat * position;
  v_colour = in_colour;
  v_texcoord = in_texcoord;
  v_fog = FogValue(position);
}
)";

// Each of the 8 directional lights adds its diffuse colour scaled by the dot of its direction with
// the reversed normal. Each point light does the same with the direction from the light to the
// vertex, but only while the vertex lies closer than its range. A vertex exactly on a point light
// gets a zero direction and nothing from it. The sum scales the vertex colour, the ambient colour
// is added, and each channel is capped at 1; alpha passes through. A light with zero colour adds
// nothing.
const char kMain36Lit[] = R"(
struct Light {
  vec3 posdir;
  float range;
  vec4 diffusecol;
};
layout(std140, binding = 2) uniform LightingConstantBuffer {
  vec4 ambientcol;
  Light m_dirlights[8];
  Light m_pointlights[8];
};
vec4 Lit(vec3 position, vec3 normal, vec4 colour) {
  vec3 n = normalize(mat3(worldmat) * normal);
  vec3 p = (worldmat * vec4(position, 1.0)).xyz;
  vec3 sum = vec3(0.0);
  for (int i = 0; i < 8; ++i) {
    sum += max(dot(-n, m_dirlights[i].posdir), 0.0) * m_dirlights[i].diffusecol.rgb;
    vec3 away = p - m_pointlights[i].posdir;
    float d = length(away);
    vec3 direction = d > 0.0 ? away / d : vec3(0.0);
    float inside = d < m_pointlights[i].range ? 1.0 : 0.0;
    sum += inside * max(dot(-n, direction), 0.0) * m_pointlights[i].diffusecol.rgb;
  }
  return vec4(min(sum * colour.rgb + ambientcol.rgb, vec3(1.0)), colour.a);
}
void main() {
  vec4 position = vec4(in_position, 1.0);
  gl_Position = worldviewprojmat * position;
  v_colour = lightingenable != 0 ? Lit(in_position, in_normal, in_colour) : in_colour;
  v_texcoord = in_texcoord;
  v_fog = FogValue(position);
}
)";

// Pixel slot 0: our own std140 layout of the pixel material.
const char kPixelHead[] = R"(
layout(std140, binding = 16) uniform PixelMaterialConstantBuffer {
  int fogenable;
  int alphatestenable;
  float alpharef;
  float pad;
  vec4 fogcol;
} material;
layout(binding = 0) uniform sampler2D simpleTexture;
in vec4 v_colour;
in vec2 v_texcoord;
in float v_fog;
layout(location = 0) out vec4 result;
vec4 Finish(vec4 c) {
  if (material.fogenable != 0) {
    c.rgb = c.rgb + clamp(v_fog, 0.0, 1.0) * (material.fogcol.rgb - c.rgb);
  }
  return c;
}
)";

// Finish moves the colour towards the fog colour by the clamped fog factor. With fogstart 100 and
// rcpfogrange 0.005, a view depth of 200 gives 0.5, which is halfway, and depths below 100 give no
// fog. Because the test is <=, a reference of 0 still discards fully transparent pixels.
const char kMainUntextured[] = R"(
void main() {
  vec4 c = v_colour;
  if (material.alphatestenable != 0 && c.a <= material.alpharef) discard;
  result = Finish(c);
}
)";

// The texel is multiplied by the vertex colour before the alpha test, so the test sees the
// combined alpha.
const char kMainTextured[] = R"(
void main() {
  vec4 c = texture(simpleTexture, v_texcoord) * v_colour;
  if (material.alphatestenable != 0 && c.a <= material.alpharef) discard;
  result = Finish(c);
}
)";

// Kinds 0 to 2 each get their own main; kind 3, and any other value, gets the lit stride-36
// shader.
std::string VertexSource(int32_t kind) {
  std::string source = std::string(kVersion) + kVertexBlocks;
  switch (kind) {
    case BUILTIN_SHADER_16: return source + kMain16;
    case BUILTIN_SHADER_24: return source + kMain24;
    case BUILTIN_SHADER_36: return source + kInputs36 + kMain36;
    default: return source + kInputs36 + kMain36Lit;
  }
}

// The plain pair declares no material block, so it reads no fog or alpha test values at all.
const char kPlainHead[] = R"(
layout(binding = 0) uniform sampler2D simpleTexture;
in vec4 v_colour;
in vec2 v_texcoord;
layout(location = 0) out vec4 result;
)";

const char kMainPlainUntextured[] = R"(
void main() {
  result = v_colour;
}
)";

const char kMainPlainTextured[] = R"(
void main() {
  result = texture(simpleTexture, v_texcoord) * v_colour;
}
)";

// plain selects the head without a material block; textured selects the main that samples the
// texture.
std::string PixelSource(bool textured, bool plain) {
  if (plain) {
    return std::string(kVersion) + kPlainHead +
           (textured ? kMainPlainTextured : kMainPlainUntextured);
  }
  return std::string(kVersion) + kPixelHead + (textured ? kMainTextured : kMainUntextured);
}

// A failure is reported with the call text, this source name and the line, and creation goes on
// with the next object.
void Check(int32_t result, const char* call, int32_t line) {
  GR_D3D_CheckHResult(result, call, kSource, line);
}

}  // namespace

void BuiltinShaders_Create() {
  IGpuDevice* device = g_D3DDisplay.device;
  // Without a device nothing is created, and every entry keeps its value.
  if (device == nullptr) return;
  BuiltinShaders& shaders = g_BuiltinShaders;
  for (int32_t kind = 0; kind < BUILTIN_SHADER_KINDS; ++kind) {
    const std::string source = VertexSource(kind);
    Check(device->CreateVertexShader(source.data(), source.size(), &shaders.vertex[kind]),
          "GR_D3D_Device->CreateVertexShader", __LINE__);
  }
  // The pixel shaders fill pixel[plain][textured] in the same order of flags that PixelSource
  // takes.
  for (int32_t plain = 0; plain < 2; ++plain) {
    for (int32_t textured = 0; textured < 2; ++textured) {
      const std::string source = PixelSource(textured != 0, plain != 0);
      Check(device->CreatePixelShader(source.data(), source.size(), &shaders.pixel[plain][textured]),
            "GR_D3D_Device->CreatePixelShader", __LINE__);
    }
  }

  // The offsets give the strides. 12 bytes of position and 4 of colour make 16. The 24-byte layout
  // puts 8 bytes of texture coordinates first, colour at 8 and position at 12. The 36-byte layout
  // holds position, a normal at 12, colour at 24 and texture coordinates at 28.
  const GpuInputElement layout16[] = {{GPU_SEMANTIC_POSITION, 0, GPU_ELEMENT_FLOAT3, 0},
                                      {GPU_SEMANTIC_COLOR, 0, GPU_ELEMENT_RGBA8_UNORM, 12}};
  const GpuInputElement layout24[] = {{GPU_SEMANTIC_TEXCOORD, 0, GPU_ELEMENT_FLOAT2, 0},
                                      {GPU_SEMANTIC_COLOR, 0, GPU_ELEMENT_RGBA8_UNORM, 8},
                                      {GPU_SEMANTIC_POSITION, 0, GPU_ELEMENT_FLOAT3, 12}};
  const GpuInputElement layout36[] = {{GPU_SEMANTIC_POSITION, 0, GPU_ELEMENT_FLOAT3, 0},
                                      {GPU_SEMANTIC_NORMAL, 0, GPU_ELEMENT_FLOAT3, 12},
                                      {GPU_SEMANTIC_COLOR, 0, GPU_ELEMENT_RGBA8_UNORM, 24},
                                      {GPU_SEMANTIC_TEXCOORD, 0, GPU_ELEMENT_FLOAT2, 28}};
  // Each layout is made against its vertex shader, so a layout is skipped when its shader was not
  // created.
  if (shaders.vertex[BUILTIN_SHADER_36] != nullptr) {
    Check(device->CreateInputLayout(layout36, 4, shaders.vertex[BUILTIN_SHADER_36],
                                    &shaders.layout36),
          "GR_D3D_Device->CreateInputLayout", __LINE__);
  }
  if (shaders.vertex[BUILTIN_SHADER_16] != nullptr) {
    Check(device->CreateInputLayout(layout16, 2, shaders.vertex[BUILTIN_SHADER_16],
                                    &shaders.layout16),
          "GR_D3D_Device->CreateInputLayout", __LINE__);
  }
  if (shaders.vertex[BUILTIN_SHADER_24] != nullptr) {
    Check(device->CreateInputLayout(layout24, 3, shaders.vertex[BUILTIN_SHADER_24],
                                    &shaders.layout24),
          "GR_D3D_Device->CreateInputLayout", __LINE__);
  }
}

void BuiltinShaders_Release() {
  IGpuDevice* device = g_D3DDisplay.device;
  BuiltinShaders& shaders = g_BuiltinShaders;
  // Without a device the objects are not released, only forgotten.
  if (device != nullptr) {
    void* objects[] = {shaders.vertex[0],   shaders.vertex[1],   shaders.vertex[2],
                       shaders.vertex[3],   shaders.pixel[0][0], shaders.pixel[0][1],
                       shaders.pixel[1][0], shaders.pixel[1][1], shaders.layout16,
                       shaders.layout24,    shaders.layout36};
    for (void* object : objects) device->Release(object);
  }
  // Clearing every pointer leaves the set as it was before BuiltinShaders_Create, ready to be
  // created again.
  shaders = BuiltinShaders{};
}
