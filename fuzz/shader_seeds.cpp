// Writes the seeds of the shader chunk's fuzz target into a folder: data
// images whose "SHDR" chunk holds shader pairs with constant buffers,
// packed arrays and matrices, samplers and inputs, a blob of another
// device, a compiler message, an empty slot and an extended record.
#include <optional>
#include <string>
#include <vector>

#include "fuzz/seed_files.h"
#include "tools/datafile/shader_chunk.h"

namespace {

std::vector<uint8_t> Image(const std::vector<std::optional<datafile::ShaderRecord>>& records) {
  datafile::DataFileWriter writer;
  writer.Strg();
  datafile::WriteShdr(writer, records);
  return writer.Finish();
}

}  // namespace

int main(int argc, char** argv) {
  const char* folder_arg = Seeds_Folder(argc, argv);
  if (folder_arg == nullptr) return 2;
  const std::string folder = folder_arg;
  datafile::ShaderBlob vertex;
  vertex.buffers = {{"Matrices", 0, 320}, {"Extra", 1, 96}};
  vertex.variables = {{"bl_Matrices", 0, 0, 320, 5, 4, 4, 5},
                      {"u_float3s", 1, 0, 60, 3, 3, 1, 4},
                      {"_u_float4", 1, 64, 16, 3, 4, 1, 0}};
  vertex.inputs = {{"POSITION", 0}, {"COLOR", 0}, {"TEXCOORD", 0}, {"TEXCOORD", 1}};
  vertex.code = "#version 330\nvoid main() {}\n";
  datafile::ShaderBlob pixel;
  pixel.buffers = {{"Colours", 0, 32}};
  pixel.variables = {{"u_colour", 0, 0, 16, 3, 4, 1, 0}, {"u_ints", 0, 16, 16, 2, 1, 1, 4}};
  pixel.samplers = {{"sampler__bl_BaseTexture", 0}, {"stage1", 1}};
  pixel.code = "#version 330\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
  datafile::ShaderRecord pair;
  pair.name = "sh_pair";
  pair.vertex = datafile::ShaderBlob_Bytes(vertex);
  pair.pixel = datafile::ShaderBlob_Bytes(pixel);
  datafile::ShaderRecord transposed = pair;
  transposed.name = "sh_type1";
  transposed.type = 1;
  transposed.extended = true;
  transposed.attributes = {"in_Position", "in_Colour"};
  datafile::ShaderRecord message;
  message.name = "sh_message";
  const std::string text = "ERROR: 0:1: syntax error";
  message.pixel = std::vector<uint8_t>(text.begin(), text.end());
  bool ok = Seeds_Save(folder + "/pair.win", Image({pair}));
  ok = ok && Seeds_Save(folder + "/mixed.win", Image({pair, std::nullopt, transposed, message}));
  ok = ok && Seeds_Save(folder + "/blob.bin", datafile::ShaderBlob_Bytes(vertex));
  return ok ? 0 : 1;
}
