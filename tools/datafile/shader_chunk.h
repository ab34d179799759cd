// SHDR records as the writer lays them out, and the compiled blobs they
// point to: a reflection header over lists of constant buffers, variables,
// samplers and vertex inputs, then the shader code (here GLSL 330 text).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/datafile/data_file_writer.h"

namespace datafile {

struct ShaderBlobBuffer {
  std::string name;
  int32_t slot = 0;
  int32_t size = 0;
};
struct ShaderBlobVariable {
  std::string name;
  int32_t buffer = 0;
  int32_t offset = 0;
  int32_t size = 0;
  int32_t kind = 3;  // 3 float, 5 matrix
  int32_t columns = 1;
  int32_t rows = 1;
  int32_t elements = 0;
};
struct ShaderBlobSampler {
  std::string name;
  int32_t slot = 0;
};
struct ShaderBlobInput {
  std::string semantic;
  int32_t index = 0;
};

struct ShaderBlob {
  std::vector<ShaderBlobBuffer> buffers;
  std::vector<ShaderBlobVariable> variables;
  std::vector<ShaderBlobSampler> samplers;
  std::vector<ShaderBlobInput> inputs;
  std::string code;
};

// The blob's bytes; names sit inside it, offsets count from its start.
std::vector<uint8_t> ShaderBlob_Bytes(const ShaderBlob& blob);

struct ShaderRecord {
  std::string name;
  int32_t type = 2;
  bool extended = false;
  int32_t version = 2;  // extended records only
  // Bytes stored at the vertex and pixel offsets; none: offset 0.
  std::optional<std::vector<uint8_t>> vertex;
  std::optional<std::vector<uint8_t>> pixel;
  std::vector<std::string> attributes;
};

// The shader chunk; an empty slot is written as offset 0.
Body& WriteShdr(DataFileWriter& writer, const std::vector<std::optional<ShaderRecord>>& shaders);

}  // namespace datafile
