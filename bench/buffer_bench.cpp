// Buffers side by side with what they stand on: a million u8 and f32
// writes and reads through the builtin entry points against the same bytes
// through a std::vector; Base64 of 1 MB against the foundation's encoder;
// compress and decompress of 1 MB against zlib called directly.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "runner/base/base64.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/code_function.h"
#include "runner/io/buffer.h"

namespace {

constexpr int32_t kValues = 1000000;
constexpr int32_t kBytes = 1 << 20;

// Looks up a builtin's row by name, registering the buffer builtins and compression functions
// once, on the first call, through a function-local static initializer. The row stays -1 if the
// lookup leaves it unset.
int32_t Row(const char* name) {
  static const bool registered = [] {
    Buffer_Manager_Register();
    Buffer_RegisterCompressionFunctions();
    return true;
  }();
  (void)registered;
  int32_t row = -1;
  Code_Function_Find(name, &row);
  return row;
}

// Half text, half noise: compresses as real save data does, not to nothing.
std::vector<uint8_t> Input() {
  std::vector<uint8_t> bytes(kBytes);
  uint32_t x = 1;
  for (int32_t i = 0; i < kBytes; ++i) {
    // Linear congruential step; its top byte (x >> 24) supplies the noise bytes below.
    x = x * 1664525u + 1013904223u;
    // Blocks of 64 bytes alternate: i = 0..63 repeat the 18-character phrase (i % 18 picks the
    // letter), i = 64..127 take noise, and so on, so half the megabyte is repetitive.
    bytes[size_t(i)] = (i / 64) % 2 == 0 ? uint8_t("bees and hexagons "[i % 18]) : uint8_t(x >> 24);
  }
  return bytes;
}

// Writes kValues values of the type through buffer_write, seeks back and
// reads them through buffer_read.
void BuiltinsRoundTrip(benchmark::State& state, int32_t type, int32_t width) {
  const int32_t write = Row("buffer_write");
  const int32_t read = Row("buffer_read");
  const int32_t seek = Row("buffer_seek");
  RValue result;
  RValue_SetUndefined(&result);
  RValue create_args[3];
  // Sized to hold exactly kValues values: 1,000,000 bytes for u8, 4,000,000 for f32.
  RValue_SetReal(&create_args[0], double(kValues) * width);
  RValue_SetReal(&create_args[1], BUFFER_FIXED);
  RValue_SetReal(&create_args[2], 1);
  RValue* create_pointers[3] = {&create_args[0], &create_args[1], &create_args[2]};
  VM_CallBuiltin(nullptr, nullptr, result, 3, Row("buffer_create"), create_pointers);
  // buffer_create hands back the new buffer's index as a real.
  const double index = result.real;

  // One argument block serves write, seek and read: slot 0 stays the buffer index, while slots 1
  // and 2 switch between type and value or seek base and offset.
  RValue args[3];
  RValue_SetReal(&args[0], index);
  RValue_SetReal(&args[1], type);
  RValue_SetReal(&args[2], 0);
  RValue* pointers[3] = {&args[0], &args[1], &args[2]};
  for (auto _ : state) {
    for (int32_t i = 0; i < kValues; ++i) {
      // Values 0..127 fit exactly in both u8 and f32, so what is read back equals what was
      // written.
      args[2].real = double(i & 0x7F);
      VM_CallBuiltin(nullptr, nullptr, result, 3, write, pointers);
    }
    // Rewind to offset 0 before reading; slot 1 is borrowed for the seek base and put back to the
    // type afterwards.
    args[1].real = BUFFER_SEEK_START;
    args[2].real = 0;
    VM_CallBuiltin(nullptr, nullptr, result, 3, seek, pointers);
    args[1].real = type;
    double sum = 0;
    for (int32_t i = 0; i < kValues; ++i) {
      // Passed an argument count of 2, so read sees only the index and type; slot 2 still holds
      // the seek offset.
      VM_CallBuiltin(nullptr, nullptr, result, 2, read, pointers);
      sum += RValue_ToReal(&result);
    }
    benchmark::DoNotOptimize(sum);
    // Rewind again so the next pass's writes start from offset 0 rather than at the end of the
    // fixed-size buffer.
    args[1].real = BUFFER_SEEK_START;
    VM_CallBuiltin(nullptr, nullptr, result, 3, seek, pointers);
    args[1].real = type;
  }
  Buffer_Free(int32_t(index));
  // Each pass does kValues writes and kValues reads, hence the factor of 2.
  state.SetItemsProcessed(state.iterations() * kValues * 2);
}

template <typename T>
void VectorRoundTrip(benchmark::State& state) {
  std::vector<uint8_t> bytes;
  // Reserved once; clear() in each pass keeps the capacity, so inserts never reallocate and only
  // the copying is timed.
  bytes.reserve(size_t(kValues) * sizeof(T));
  for (auto _ : state) {
    bytes.clear();
    for (int32_t i = 0; i < kValues; ++i) {
      const T x = T(i & 0x7F);
      uint8_t raw[sizeof(T)];
      // Copies the value's bytes out and appends them, as a buffer write does.
      std::memcpy(raw, &x, sizeof x);
      bytes.insert(bytes.end(), raw, raw + sizeof(T));
    }
    double sum = 0;
    for (int32_t i = 0; i < kValues; ++i) {
      T x;
      // Reads value i back from byte offset i * sizeof(T).
      std::memcpy(&x, bytes.data() + size_t(i) * sizeof(T), sizeof x);
      sum += double(x);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kValues * 2);
}

// Widths 1 and 4 are the byte sizes of u8 and f32 and set the buffer's capacity.
void BM_BufferBuiltinsU8(benchmark::State& state) { BuiltinsRoundTrip(state, BUFFER_U8, 1); }
void BM_VectorU8(benchmark::State& state) { VectorRoundTrip<uint8_t>(state); }
void BM_BufferBuiltinsF32(benchmark::State& state) { BuiltinsRoundTrip(state, BUFFER_F32, 4); }
void BM_VectorF32(benchmark::State& state) { VectorRoundTrip<float>(state); }

// A fixed buffer holding the input, all of it used.
int32_t InputBuffer() {
  // Fills the buffer's storage directly rather than through builtins, then sets used_size so the
  // whole megabyte counts as content.
  const std::vector<uint8_t> input = Input();
  const int32_t index = Buffer_Create(kBytes, BUFFER_FIXED, 1);
  IBuffer* b = Buffer_Get(index);
  std::memcpy(b->data, input.data(), input.size());
  b->used_size = kBytes;
  return index;
}

void BM_BufferBase64Encode(benchmark::State& state) {
  const int32_t index = InputBuffer();
  RValue text;
  RValue_SetUndefined(&text);
  for (auto _ : state) {
    Buffer_Get(index)->Base64Encode(&text, 0, -1);
    benchmark::DoNotOptimize(text.str);
  }
  // The text value is reused across passes and released once after the loop.
  RValue_Free(&text);
  Buffer_Free(index);
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_Base64EncodeDirect(benchmark::State& state) {
  const std::vector<uint8_t> input = Input();
  // Room for the encoding plus a terminator: (1,048,576 + 2) / 3 = 349,526 groups of 4 characters
  // = 1,398,104, plus 1.
  std::vector<char> text(size_t(kBytes + 2) / 3 * 4 + 1);
  for (auto _ : state) {
    Base64_Encode(input.data(), kBytes, text.data());
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_BufferCompress(benchmark::State& state) {
  const int32_t index = InputBuffer();
  for (auto _ : state) {
    int32_t size = 0;
    // Compress reports the packed length through size and returns a block that is freed with
    // MM_Free in the same pass, so memory does not accumulate across passes.
    uint8_t* block = Buffer_Get(index)->Compress(0, -1, &size);
    benchmark::DoNotOptimize(block);
    MM_Free(block);
  }
  Buffer_Free(index);
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_ZlibCompressDirect(benchmark::State& state) {
  const std::vector<uint8_t> input = Input();
  // compressBound(kBytes) is zlib's worst-case output size for this input, so compress always has
  // room.
  std::vector<uint8_t> out(compressBound(kBytes));
  for (auto _ : state) {
    // Reset each pass because compress overwrites size with the compressed length.
    uLongf size = out.size();
    compress(out.data(), &size, input.data(), kBytes);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_BufferDecompress(benchmark::State& state) {
  const int32_t source = InputBuffer();
  int32_t size = 0;
  // Packing happens once, outside the timing; the loop then decompresses that packed data held in
  // a second buffer.
  uint8_t* packed = Buffer_Get(source)->Compress(0, -1, &size);
  const int32_t index = Buffer_CreateFromMemory(packed, size, true, BUFFER_FIXED, 1);
  for (auto _ : state) {
    int32_t out = 0;
    uint8_t* block = Buffer_Get(index)->Decompress(&out);
    benchmark::DoNotOptimize(block);
    MM_Free(block);
  }
  Buffer_Free(index);
  Buffer_Free(source);
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_ZlibUncompressDirect(benchmark::State& state) {
  const std::vector<uint8_t> input = Input();
  std::vector<uint8_t> packed(compressBound(kBytes));
  uLongf packed_size = packed.size();
  compress(packed.data(), &packed_size, input.data(), kBytes);
  std::vector<uint8_t> out(kBytes);
  for (auto _ : state) {
    uLongf size = out.size();
    // The output holds exactly kBytes, the input's original size; size is reset each pass because
    // uncompress writes back the produced length.
    uncompress(out.data(), &size, packed.data(), packed_size);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

}  // namespace

// Registered in pairs, each buffer path followed by its direct counterpart, all reported in
// milliseconds.
BENCHMARK(BM_BufferBuiltinsU8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorU8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BufferBuiltinsF32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorF32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BufferBase64Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Base64EncodeDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BufferCompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCompressDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BufferDecompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompressDirect)->Unit(benchmark::kMillisecond);
