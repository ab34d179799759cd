// Shaders, input layouts and the programs that pair them. A shader's
// "bytecode" is GLSL 330 source starting with #version; anything else is
// refused as bytecode of another device would be. The device adds to every
// shader the extension that lets it name its bindings, and wraps a vertex
// shader's main so that its output is adapted to OpenGL: y negated when
// drawing into a texture (row 0 of a target is the top; the window's
// framebuffer is drawn the right way up) and depth 0..1 mapped onto -w..w.
#include <string>

#include "platform/gpu/gl/gl_device.h"
#include "platform/gpu/gl/gl_glsl.h"

namespace {

const char kPrologue[] = "#extension GL_ARB_shading_language_420pack : require\n";
const char kVertexPrologue[] = "#define main gpu_shader_main\n";
const char kWindowUniform[] = "gpu_window_target";
const char kVertexEpilogue[] =
    "\n#undef main\n"
    "uniform bool gpu_window_target;\n"
    "void main() {\n"
    "  gpu_shader_main();\n"
    "  if (!gpu_window_target) gl_Position.y = -gl_Position.y;\n"
    "  gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;\n"
    "}\n";

// The source with the device's lines after #version; empty when the code is
// not GLSL.
std::string PrepareSource(GLenum stage, const char* code, size_t size) {
  size_t start = 0;
  while (start < size && (code[start] == ' ' || code[start] == '\t' || code[start] == '\r' ||
                          code[start] == '\n')) {
    ++start;
  }
  static const char kVersion[] = "#version";
  size_t versionLength = sizeof kVersion - 1;
  if (size - start < versionLength || std::string(code + start, versionLength) != kVersion) {
    return std::string();
  }
  size_t lineEnd = start;
  while (lineEnd < size && code[lineEnd] != '\n') ++lineEnd;
  std::string source(code + start, lineEnd - start);
  source += '\n';
  source += kPrologue;
  if (stage == GL_VERTEX_SHADER) source += kVertexPrologue;
  // Compiler messages keep the numbers of the given lines.
  source += "#line 2\n";
  if (lineEnd < size) source.append(code + lineEnd + 1, size - lineEnd - 1);
  if (stage == GL_VERTEX_SHADER) source += kVertexEpilogue;
  return source;
}

GLint ProgramValue(const GlApi& gl, GLuint program, GLenum name) {
  GLint value = 0;
  gl.GetProgramiv(program, name, &value);
  return value;
}

bool ElementFormat(GpuElementFormat format, GlAttribute* attribute) {
  attribute->normalized = GL_FALSE;
  attribute->integer = false;
  switch (format) {
    case GPU_ELEMENT_FLOAT1:
    case GPU_ELEMENT_FLOAT2:
    case GPU_ELEMENT_FLOAT3:
    case GPU_ELEMENT_FLOAT4:
      attribute->components = format - GPU_ELEMENT_FLOAT1 + 1;
      attribute->type = GL_FLOAT;
      return true;
    case GPU_ELEMENT_RGBA8_UNORM:
      attribute->components = 4;
      attribute->type = GL_UNSIGNED_BYTE;
      attribute->normalized = GL_TRUE;
      return true;
    case GPU_ELEMENT_RGBA8_UINT:
      attribute->components = 4;
      attribute->type = GL_UNSIGNED_BYTE;
      attribute->integer = true;
      return true;
  }
  return false;
}

}  // namespace

int32_t GlDevice::CreateShader(GLenum stage, const void* code, size_t size, GpuShader** shader) {
  *shader = nullptr;
  if (code == nullptr) return GPU_ERROR_INVALID_ARG;
  std::string source = PrepareSource(stage, static_cast<const char*>(code), size);
  if (source.empty()) return GPU_ERROR_INVALID_ARG;
  GLuint name = gl_.CreateShader(stage);
  const GLchar* text = source.c_str();
  GLint length = static_cast<GLint>(source.size());
  gl_.ShaderSource(name, 1, &text, &length);
  gl_.CompileShader(name);
  GLint compiled = GL_FALSE;
  gl_.GetShaderiv(name, GL_COMPILE_STATUS, &compiled);
  if (compiled != GL_TRUE) {
    gl_.DeleteShader(name);
    return GPU_ERROR_INVALID_ARG;
  }
  uint32_t inputs = stage == GL_VERTEX_SHADER ? GlGlsl_InputLocations(source) : 0;
  *shader = new GpuShader{{GlKind::kShader, 1}, name, stage, inputs};
  return GPU_OK;
}

int32_t GlDevice::CreateVertexShader(const void* code, size_t size, GpuShader** shader) {
  return CreateShader(GL_VERTEX_SHADER, code, size, shader);
}

int32_t GlDevice::CreatePixelShader(const void* code, size_t size, GpuShader** shader) {
  return CreateShader(GL_FRAGMENT_SHADER, code, size, shader);
}

void GlDevice::DestroyShader(GpuShader* shader) {
  for (size_t i = programs_.size(); i-- > 0;) {
    const Program& program = programs_[i];
    if (program.vertex != shader && program.pixel != shader) continue;
    if (program_ == program.name) program_ = 0;
    gl_.DeleteProgram(program.name);
    programs_.erase(programs_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  gl_.DeleteShader(shader->name);
  delete shader;
}

GlDevice::Program* GlDevice::ProgramFor(GpuShader* vertex, GpuShader* pixel) {
  for (Program& program : programs_) {
    if (program.vertex == vertex && program.pixel == pixel) return &program;
  }
  GLuint name = gl_.CreateProgram();
  gl_.AttachShader(name, vertex->name);
  gl_.AttachShader(name, pixel->name);
  gl_.LinkProgram(name);
  if (ProgramValue(gl_, name, GL_LINK_STATUS) != GL_TRUE) {
    gl_.DeleteProgram(name);
    name = 0;
  }
  // A pair that does not link is remembered too, so it is not retried. A
  // new program's uniforms start at 0: drawing into a texture.
  GLint location = name != 0 ? gl_.GetUniformLocation(name, kWindowUniform) : -1;
  programs_.push_back(Program{vertex, pixel, name, location, false});
  return &programs_.back();
}

int32_t GlDevice::CreateInputLayout(const GpuInputElement* elements, int32_t count,
                                    GpuShader* vertexShader, GpuInputLayout** layout) {
  *layout = nullptr;
  if (vertexShader == nullptr || vertexShader->stage != GL_VERTEX_SHADER || count < 0 ||
      count > 32 || (count > 0 && elements == nullptr)) {
    return GPU_ERROR_INVALID_ARG;
  }
  GpuInputLayout made = {{GlKind::kInputLayout, 1}, 0, 0, {}};
  for (int32_t i = 0; i < count; ++i) {
    const GpuInputElement& element = elements[i];
    GlAttribute attribute;
    if (!ElementFormat(element.format, &attribute) || element.offset < 0) {
      return GPU_ERROR_INVALID_ARG;
    }
    int32_t location = GpuSemantic_Location(element.semantic, element.index);
    // Elements no shader can read are allowed, as is a repeat (the first
    // of a semantic serves).
    if (location < 0 || (made.mask & (1u << location)) != 0) continue;
    attribute.location = static_cast<GLuint>(location);
    attribute.offset = element.offset;
    made.attributes[made.count++] = attribute;
    made.mask |= 1u << location;
  }
  if ((vertexShader->inputMask & ~made.mask) != 0) return GPU_ERROR_INVALID_ARG;
  *layout = new GpuInputLayout(made);
  return GPU_OK;
}
