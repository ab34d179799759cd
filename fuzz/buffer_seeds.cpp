// Writes the seed corpus of the buffers' fuzz target into a folder: short
// programs over each buffer type, with a zlib stream and Base64 text among
// their bytes for the decoders to take.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

bool Save(const std::string& path, const Bytes& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  return std::fclose(file) == 0;
}

// The first buffer: type, size (two bytes) and alignment / 5.
Bytes Header(uint8_t type, uint16_t size, uint8_t alignment) {
  return {type, uint8_t(size), uint8_t(size >> 8), alignment};
}

void Append(Bytes* bytes, std::initializer_list<uint8_t> more) {
  bytes->insert(bytes->end(), more);
}

// An op on buffer 0: selector, opcode, then its operand bytes.
void Op(Bytes* bytes, uint8_t opcode, std::initializer_list<uint8_t> operands) {
  Append(bytes, {0, opcode});
  Append(bytes, operands);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/";
  std::vector<std::pair<std::string, Bytes>> seeds;

  // Every data type written, sought back and read, on each buffer type.
  for (uint8_t type = 0; type < 5; ++type) {
    Bytes program = Header(type, 10, 1);
    for (uint8_t data_type = 1; data_type <= 13; ++data_type) {
      Op(&program, 0, {data_type, 1, 0x34, 0x12, 0x08});  // write a number
    }
    Op(&program, 4, {0, 0, 0, 0});  // seek to the start
    for (uint8_t data_type = 1; data_type <= 13; ++data_type) Op(&program, 1, {data_type});
    Op(&program, 5, {0, 0, 2, 1, 0x02, 0x01, 0, 0xFF, 0xFF});  // fill u16
    Op(&program, 8, {2, 0xFE, 0x10, 0x00});                    // CRC from INT32_MIN
    seeds.push_back({"types_" + std::to_string(type), program});
  }

  // A wrap buffer with alignment 4 (request 4 / 5 rounds to 1 * 5).
  Bytes wrap = Header(2, 10, 1);
  Op(&wrap, 4, {0, 0, 8, 0});
  Op(&wrap, 0, {5, 1, 0x01, 0x02, 0});
  Op(&wrap, 4, {1, 0xFE});
  Op(&wrap, 6, {0, 0xFF, 0xFF, 0, 0, 0, 0});
  seeds.push_back({"wrap", wrap});

  // A zlib stream to decompress and a Base64 text to decode.
  const std::string text = "the bees keep their best times in a buffer";
  Bytes packed(compressBound(uLong(text.size())));
  uLongf packed_size = packed.size();
  compress(packed.data(), &packed_size, reinterpret_cast<const Bytes::value_type*>(text.data()),
           uLong(text.size()));
  packed.resize(packed_size);
  Bytes zlib = Header(1, 0, 1);
  Op(&zlib, 13, {uint8_t(packed.size())});
  zlib.insert(zlib.end(), packed.begin(), packed.end());
  Append(&zlib, {0});
  Op(&zlib, 11, {});
  Op(&zlib, 12, {0, 0, 0xFF, 0xFF});
  const std::string base64 = "dGhlIGJlZXM=";
  Op(&zlib, 9, {uint8_t(base64.size())});
  zlib.insert(zlib.end(), base64.begin(), base64.end());
  seeds.push_back({"zlib_base64", zlib});

  for (const auto& [name, bytes] : seeds) {
    if (!Save(folder + name, bytes)) {
      std::fprintf(stderr, "cannot write %s%s\n", folder.c_str(), name.c_str());
      return 1;
    }
  }
  return 0;
}
