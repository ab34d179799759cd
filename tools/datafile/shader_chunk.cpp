// The writer's SHDR chunk and compiled shader blobs.
#include "tools/datafile/shader_chunk.h"

#include <cstring>

namespace datafile {

namespace {

// Overwrites the 4 bytes at `at` in host byte order; `at` must already lie inside the vector.
void Put(std::vector<uint8_t>& out, uint32_t at, uint32_t v) {
  std::memcpy(&out[at], &v, 4);
}

// Returns the offset from the blob's start where the bytes begin, which is what the header and
// list entries store.
uint32_t Append(std::vector<uint8_t>& out, const void* data, size_t size) {
  const auto at = uint32_t(out.size());
  const auto* bytes = static_cast<const uint8_t*>(data);
  out.insert(out.end(), bytes, bytes + size);
  return at;
}

// Copies the terminating NUL too, so each name inside the blob is a C string.
uint32_t AppendText(std::vector<uint8_t>& out, const std::string& text) {
  return Append(out, text.c_str(), text.size() + 1);
}

}  // namespace

// The 52-byte header starts zeroed. Counts go at 4, 8, 12, 20 and 24, list offsets at 28, 32, 36
// and 44, and the code offset at 48. The words at 0, 16 and 40 stay 0.
std::vector<uint8_t> ShaderBlob_Bytes(const ShaderBlob& blob) {
  std::vector<uint8_t> out(52, 0);
  Put(out, 4, uint32_t(blob.buffers.size()));
  Put(out, 8, uint32_t(blob.variables.size()));
  Put(out, 12, uint32_t(blob.samplers.size()));
  Put(out, 20, uint32_t(blob.inputs.size()));
  Put(out, 24, uint32_t(blob.code.size()));
  // Lists first (names patched in after), then names, then the code.
  const uint32_t buffers = uint32_t(out.size());
  // Entries are 20, 32, 12 and 20 bytes. With 1 buffer and 2 variables, buffers start at 52,
  // variables at 72, and both samplers and inputs at 136. Offsets are indexes, so they stay valid
  // as appended names reallocate the vector.
  out.resize(out.size() + 20 * blob.buffers.size(), 0);
  const uint32_t variables = uint32_t(out.size());
  out.resize(out.size() + 32 * blob.variables.size(), 0);
  const uint32_t samplers = uint32_t(out.size());
  out.resize(out.size() + 12 * blob.samplers.size(), 0);
  const uint32_t inputs = uint32_t(out.size());
  out.resize(out.size() + 20 * blob.inputs.size(), 0);
  // An empty list leaves its header offset at 0 rather than pointing at the shared end position.
  if (!blob.buffers.empty()) Put(out, 28, buffers);
  if (!blob.variables.empty()) Put(out, 32, variables);
  if (!blob.samplers.empty()) Put(out, 36, samplers);
  if (!blob.inputs.empty()) Put(out, 44, inputs);
  for (size_t i = 0; i < blob.buffers.size(); ++i) {
    const ShaderBlobBuffer& b = blob.buffers[i];
    const uint32_t at = buffers + 20 * uint32_t(i);
    // The name is appended before Put runs, so the entry's first word holds the name's offset in
    // the blob. The words at +8 and +12 stay zero.
    Put(out, at, AppendText(out, b.name));
    Put(out, at + 4, uint32_t(b.slot));
    Put(out, at + 16, uint32_t(b.size));
  }
  for (size_t i = 0; i < blob.variables.size(); ++i) {
    const ShaderBlobVariable& v = blob.variables[i];
    const uint32_t at = variables + 32 * uint32_t(i);
    Put(out, at, AppendText(out, v.name));
    const int32_t fields[7] = {v.buffer, v.offset, v.size, v.kind, v.columns, v.rows, v.elements};
    // The seven fields fill the words at +4 through +28 of the variable's entry.
    for (uint32_t k = 0; k < 7; ++k) Put(out, at + 4 + 4 * k, uint32_t(fields[k]));
  }
  for (size_t i = 0; i < blob.samplers.size(); ++i) {
    const uint32_t at = samplers + 12 * uint32_t(i);
    Put(out, at, AppendText(out, blob.samplers[i].name));
    Put(out, at + 4, uint32_t(blob.samplers[i].slot));
  }
  for (size_t i = 0; i < blob.inputs.size(); ++i) {
    const uint32_t at = inputs + 20 * uint32_t(i);
    Put(out, at, AppendText(out, blob.inputs[i].semantic));
    Put(out, at + 4, uint32_t(blob.inputs[i].index));
  }
  // The code goes last, without a terminator; the count at 24 is its byte length, and an empty
  // code leaves offset 48 at 0.
  if (!blob.code.empty()) Put(out, 48, Append(out, blob.code.data(), blob.code.size()));
  return out;
}

// Writes a count and a reserved slot table with no version word, then each present record. The
// slot of a missing shader stays unpointed.
Body& WriteShdr(DataFileWriter& writer, const std::vector<std::optional<ShaderRecord>>& shaders) {
  Body& b = writer.Chunk("SHDR");
  b.U32(uint32_t(shaders.size()));
  std::vector<uint32_t> slots;
  for (size_t i = 0; i < shaders.size(); ++i) slots.push_back(b.Reserve());
  for (size_t i = 0; i < shaders.size(); ++i) {
    if (!shaders[i].has_value()) continue;
    const ShaderRecord& r = *shaders[i];
    b.Point(slots[i], b.Here());
    b.Text(r.name);
    // The extended flag rides in the top bit, so type 2 extended is written as 0x80000002.
    b.U32(uint32_t(r.type) | (r.extended ? 0x80000000u : 0u));
    b.Zeros(24);  // the six further texts: none
    // The vertex and pixel offsets are reserved here but filled only once their bytes are appended
    // after the attributes and extended fields, and stay unpointed when absent.
    const uint32_t vertex = b.Reserve();
    const uint32_t pixel = b.Reserve();
    b.U32(uint32_t(r.attributes.size()));
    for (const std::string& attribute : r.attributes) b.Text(attribute);
    if (r.extended) {
      b.I32(r.version);
      // Version 1 adds 32 zero bytes and version 2 adds those plus 16 more, 48 in all; version 0
      // adds only the version word.
      if (r.version >= 1) b.Zeros(32);
      if (r.version >= 2) b.Zeros(16);
    }
    if (r.vertex.has_value()) {
      b.Point(vertex, b.Here());
      b.Bytes(r.vertex->data(), r.vertex->size());
    }
    if (r.pixel.has_value()) {
      b.Point(pixel, b.Here());
      b.Bytes(r.pixel->data(), r.pixel->size());
    }
    // Blobs start on a 4-byte boundary.
    while (b.Size() % 4 != 0) b.U8(0);
  }
  return b;
}

}  // namespace datafile
