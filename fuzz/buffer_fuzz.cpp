// Fuzz target of the buffers: the first bytes choose the first buffer's
// type, size (0 included) and alignment; the rest is a short program of
// buffer builtin calls (write, read, peek, poke, seek, fill, copy, resize,
// digests, Base64 decoding and compression of slices of the input) over
// that buffer and the ones the program makes. Runtime errors are
// suppressed, so refused calls return as they would under a script's try.
// Nothing may crash, touch memory outside a buffer, leak or grow without
// bound: offsets are small or extreme, and a grow buffer whose position an
// extreme seek took far out is not written to (its growth would be a
// script's own request for gigabytes).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_setup.h"
#include "runner/base/console.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/vm_services.h"
#include "runner/core/structs/js_services.h"
#include "runner/io/buffer.h"

namespace {

constexpr size_t kMaxBuffers = 12;
constexpr int32_t kFarPosition = 1 << 24;

// Reads the program; past the end every read gives 0.
struct Program {
  const uint8_t* data;
  size_t size;
  size_t at = 0;

  bool More() const { return at < size; }
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  int32_t Small() { return int16_t(uint16_t(Byte() | Byte() << 8)); }
  // Mostly small offsets, sometimes the extremes of an int32.
  int32_t Offset() {
    const uint8_t kind = Byte();
    if (kind == 0xFF) return INT32_MAX;
    if (kind == 0xFE) return INT32_MIN;
    if (kind == 0xFD) return INT32_MAX - 3;
    return Small();
  }
  std::string Slice() {
    size_t n = Byte() % 64;
    n = std::min(n, size - std::min(at, size));
    std::string text(reinterpret_cast<const char*>(data + at), n);
    at += n;
    return text.c_str();  // up to the first zero byte
  }
};

RValue Number(double x) {
  RValue v;
  RValue_SetReal(&v, x);
  return v;
}

// One builtin call; the arguments are released after it.
RValue Call(const char* name, std::vector<RValue> args) {
  int32_t row = -1;
  Code_Function_Find(name, &row);
  std::vector<RValue*> pointers;
  for (RValue& v : args) pointers.push_back(&v);
  RValue result;
  RValue_SetUndefined(&result);
  VM_CallBuiltin(nullptr, nullptr, result, int32_t(args.size()), row, pointers.data());
  for (RValue& v : args) RValue_Free(&v);
  ArgTextArena_Reset();
  g_ErrorPending = false;
  return result;
}

void CallAndDrop(const char* name, std::vector<RValue> args) {
  RValue result = Call(name, std::move(args));
  RValue_Free(&result);
}

void Keep(std::vector<int32_t>* buffers, RValue result) {
  if (RValue_Kind(&result) == KIND_NUMBER && result.real >= 0) {
    buffers->push_back(int32_t(result.real));
  }
  RValue_Free(&result);
}

// A value to write: a number from the program or a text slice.
RValue Value(Program* p) {
  if (p->Byte() % 4 == 0) {
    RValue v;
    RValue_InitString(&v, p->Slice().c_str());
    return v;
  }
  return Number(double(p->Small()) + p->Byte() / 16.0);
}

int32_t Pick(Program* p, const std::vector<int32_t>& buffers) {
  const size_t i = p->Byte() % (buffers.size() + 1);
  return i < buffers.size() ? buffers[i] : 999;  // one index that names nothing
}

// Writing to a grow buffer positioned far out would ask for gigabytes.
bool FarOut(int32_t index) {
  const IBuffer* b = Buffer_Get(index);
  return b != nullptr && b->type == BUFFER_GROW && b->position > kFarPosition;
}

void Run(Program* p) {
  std::vector<int32_t> buffers;
  const uint8_t type = p->Byte() % 6;
  const int32_t size = (p->Byte() | p->Byte() << 8) & 0xFFF;
  const int32_t alignment = p->Byte() * 5;
  Keep(&buffers, Call("buffer_create", {Number(size), Number(type), Number(alignment)}));
  int32_t steps = 0;
  while (p->More() && ++steps < 200) {
    const int32_t b = Pick(p, buffers);
    switch (p->Byte() % 14) {
      case 0:
        if (FarOut(b)) break;
        CallAndDrop("buffer_write", {Number(b), Number(p->Byte() % 15), Value(p)});
        break;
      case 1:
        CallAndDrop("buffer_read", {Number(b), Number(p->Byte() % 15)});
        break;
      case 2:
        CallAndDrop("buffer_peek", {Number(b), Number(p->Offset()), Number(p->Byte() % 15)});
        break;
      case 3:
        CallAndDrop("buffer_poke",
                    {Number(b), Number(p->Offset()), Number(p->Byte() % 15), Value(p)});
        break;
      case 4:
        CallAndDrop("buffer_seek", {Number(b), Number(p->Byte() % 4), Number(p->Offset())});
        break;
      case 5:
        CallAndDrop("buffer_fill", {Number(b), Number(p->Offset()), Number(p->Byte() % 15),
                                    Value(p), Number(p->Small())});
        break;
      case 6:
        CallAndDrop("buffer_copy", {Number(b), Number(p->Offset()), Number(p->Small()),
                                    Number(Pick(p, buffers)), Number(p->Offset())});
        break;
      case 7:
        CallAndDrop("buffer_resize", {Number(b), Number(p->Small())});
        break;
      case 8: {
        static const char* const kDigests[] = {"buffer_md5", "buffer_sha1", "buffer_crc32",
                                               "buffer_base64_encode"};
        CallAndDrop(kDigests[p->Byte() % 4], {Number(b), Number(p->Offset()), Number(p->Small())});
        break;
      }
      case 9: {
        RValue text;
        RValue_InitString(&text, p->Slice().c_str());
        if (buffers.size() < kMaxBuffers) Keep(&buffers, Call("buffer_base64_decode", {text}));
        else RValue_Free(&text);
        break;
      }
      case 10: {
        RValue text;
        RValue_InitString(&text, p->Slice().c_str());
        CallAndDrop("buffer_base64_decode_ext", {Number(b), text, Number(p->Offset())});
        break;
      }
      case 11:
        if (buffers.size() < kMaxBuffers) Keep(&buffers, Call("buffer_decompress", {Number(b)}));
        break;
      case 12:
        if (buffers.size() < kMaxBuffers) {
          Keep(&buffers, Call("buffer_compress",
                              {Number(b), Number(p->Offset()), Number(p->Small())}));
        }
        break;
      case 13: {
        // Raw bytes of the program through the engine entry points.
        const int32_t n = p->Byte() % 32;
        const uint8_t* bytes = p->data + std::min(p->at, p->size);
        const int32_t available = int32_t(std::min<size_t>(size_t(n), p->size - std::min(p->at, p->size)));
        if (IBuffer* target = Buffer_Get(b); target != nullptr && !FarOut(b)) {
          target->WriteRawData(bytes, 1, available);
          std::vector<uint8_t> out(64);
          target->ReadRawData(out.data(), 1, p->Byte() % 64);
        }
        p->at += size_t(available);
        break;
      }
    }
  }
  CallAndDrop("buffer_delete", {Number(Pick(p, buffers))});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz_StartScriptRuntime();
  Buffer_Manager_Register();
  Buffer_RegisterCompressionFunctions();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  Program program{data, size};
  g_ErrorSuppressed = true;
  Run(&program);
  g_ErrorSuppressed = false;
  g_ErrorPending = false;
  Buffer_FreeAll();
  return 0;
}
