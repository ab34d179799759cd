// String table, variable and function linking, and the code table.
#include "runner/data/code_link.h"

#include <cstring>
#include <initializer_list>

#include "runner/base/console.h"
#include "runner/base/data_image.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/script/code_chunk.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/variable_access.h"
#include "runner/data/chunk_walk.h"
#include "runner/data/game_header.h"


namespace {

const char** g_string_texts = nullptr;

constexpr int32_t kArgumentsId = VARIABLE_INDEX_ARGUMENTS;

uint32_t ReadU32(const DataImage& image, uint64_t offset) {
  uint32_t v = 0;
  DataImage_ReadU32(image, offset, &v);
  return v;
}

// The image is the loader's own writable block; linking patches it in place.
void WriteU32(const DataImage& image, uint64_t offset, uint32_t v) {
  uint8_t* p = const_cast<uint8_t*>(image.base) + offset;
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

int32_t SignExtend(uint32_t value, int bits) {
  const uint32_t sign = 1u << (bits - 1);
  value &= (sign << 1) - 1;
  return int32_t(value ^ sign) - int32_t(sign);
}

enum class ChainKind { kFunctionNewer, kFunctionOlder, kVariableNewer, kVariableOlder };

// The body of the file's code chunk: the only bytes linking writes. Uses
// anywhere else would overwrite what other chunks hold, such as the
// terminators of texts already checked.
struct CodeWords {
  uint64_t begin;
  uint64_t end;
};

// The first non-empty "CODE" chunk, wherever it lies in the file; none
// gives an empty range.
CodeWords FindCodeWords(const DataImage& image) {
  ChunkWalk walk(image);
  ChunkHeader chunk;
  while (walk.Next(&chunk)) {
    if (chunk.length != 0 && Chunk_Is(chunk, "CODE")) return {chunk.body, chunk.body + chunk.length};
  }
  return {0, 0};
}

// Writes value into every use of a chain of count uses starting at first:
// each operand word holds the distance to the next use until it is patched.
bool PatchChain(const DataImage& image, const CodeWords& code, const char* tag, const char* name,
                ChainKind kind, uint32_t count, uint32_t first, int32_t value) {
  // Every use is a distinct word of the code chunk, which bounds the walk.
  if (count > (code.end - code.begin) / 4) {
    return DataFile_Reject(tag, "'%s' claims %u uses, more than chunk CODE holds", name, count);
  }
  const bool variable = kind == ChainKind::kVariableNewer || kind == ChainKind::kVariableOlder;
  const int64_t delta = kind == ChainKind::kFunctionNewer ? 0 : 4;
  int64_t use = first;
  for (uint32_t i = 0; i < count; ++i) {
    const int64_t word_at = use + delta;
    if (use < 0 || uint64_t(word_at) < code.begin || uint64_t(word_at) + 4 > code.end) {
      return DataFile_Reject(tag, "use %u of '%s' lies outside chunk CODE", i, name);
    }
    const uint32_t old = ReadU32(image, uint64_t(word_at));
    int32_t distance;
    if (variable) {
      WriteU32(image, uint64_t(word_at), (old & 0xF8000000u) | (uint32_t(value) & 0x07FFFFFFu));
      distance = SignExtend(old, kind == ChainKind::kVariableNewer ? 28 : 29);
    } else {
      WriteU32(image, uint64_t(word_at), uint32_t(value));
      distance = int32_t(old);
    }
    use += distance;
  }
  return true;
}

// A name the link cannot resolve fails the load; the start-up driver, not
// the loader, then ends the process.
bool UnknownVariable(const char* name) {
  OutputConsole->Output("Error on load\nUnable to find variable %s\n", name);
  return false;
}

bool UnknownFunction(const char* name) {
  OutputConsole->Output("Error on load\nUnable to find function %s\n", name);
  return false;
}

// {u32 name offset, u32 use count, u32 first use} at record; the name must
// be a text inside the image.
struct UseRecord {
  const char* name;
  uint32_t count;
  uint32_t first;
};

bool ReadUseRecord(const DataImage& image, const char* tag, uint64_t record, uint64_t tail,
                   UseRecord* out) {
  out->name = DataImage_Text(image, ReadU32(image, record));
  out->count = ReadU32(image, record + tail);
  out->first = ReadU32(image, record + tail + 4);
  if (out->name == nullptr) return DataFile_Reject(tag, "a name offset lies outside the file");
  return true;
}

}  // namespace

// --- STRG ----------------------------------------------------------------------

void STRG_Free() {
  MM_Free(g_string_texts);
  g_string_texts = nullptr;
  g_StringTable = {0, nullptr};
}

bool STRG_Load(const DataImage& image, uint64_t body, uint64_t length) {
  STRG_Free();
  const uint32_t count = ReadU32(image, body);
  if (length < 4 || count > (length - 4) / 4 || count > uint32_t(INT32_MAX)) {
    return DataFile_Reject("STRG", "string count larger than the chunk");
  }
  if (count == 0) return true;
  auto** texts = static_cast<const char**>(MM_Alloc(uint64_t(count) * sizeof(char*)));
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t record = ReadU32(image, body + 4 + 4 * uint64_t(i));
    if (record == 0) continue;
    uint32_t text_length = 0;
    if (!DataImage_ReadU32(image, record, &text_length) ||
        !DataImage_Contains(image, uint64_t(record) + 4, uint64_t(text_length) + 1) ||
        image.base[uint64_t(record) + 4 + text_length] != 0) {
      MM_Free(texts);
      return DataFile_Reject("STRG", "string %u does not fit in the file", i);
    }
    texts[i] = reinterpret_cast<const char*>(image.base + record + 4);
  }
  g_string_texts = texts;
  g_StringTable = {int32_t(count), texts};
  return true;
}

// --- VARI ----------------------------------------------------------------------

bool VARI_Load(const DataImage& image, uint64_t body, uint64_t length) {
  if (length < 32) {
    Code_Variable_Init(0, 0);
    return true;
  }
  if (!g_GameHeader.format15) return VARI_LoadOld(image, body, length);

  int32_t globals = int32_t(ReadU32(image, body));
  int32_t instances = int32_t(ReadU32(image, body + 4));
  int32_t locals = int32_t(ReadU32(image, body + 8));
  if (instances == 0) instances = 2;
  // The counts size the variable registry and every struct's slots: a file
  // cannot describe more variables than it has bytes.
  for (int32_t count : {globals, instances, locals}) {
    if (count < 0 || uint64_t(count) > image.size) {
      return DataFile_Reject("VARI", "variable count %d out of range", count);
    }
  }
  Code_Variable_Init(globals, instances);
  g_GlobalVariableCount = globals;
  g_InstanceVariableCount = instances;
  g_LocalVariableCount = locals;
  SilentConsole->Output("got %d global variables\n", globals);
  SilentConsole->Output("got %d instance variables\n", instances);
  SilentConsole->Output("got %d local variables\n", locals);

  const bool object_runtime = g_GameHeaderFlags.object_runtime;
  if (object_runtime) Code_Variable_Define("arguments", VARIABLE_KIND_SELF, kArgumentsId);
  const CodeWords code = FindCodeWords(image);
  for (uint64_t record = body + 12; body + length - record >= 20; record += 20) {
    if (ReadU32(image, record) == 0) break;
    UseRecord use;
    if (!ReadUseRecord(image, "VARI", record, 12, &use)) return false;
    int32_t kind = int32_t(ReadU32(image, record + 4));
    int32_t id = int32_t(ReadU32(image, record + 8));
    if (id == VARIABLE_KIND_BUILTIN) {
      kind = VARIABLE_KIND_BUILTIN;
      if (object_runtime && std::strcmp(use.name, "arguments") == 0) {
        kind = VARIABLE_KIND_SELF;
        id = kArgumentsId;
      }
    }
    const int32_t variable = Code_Variable_Define(use.name, kind, id);
    if (variable < 0) return UnknownVariable(use.name);
    if (!PatchChain(image, code, "VARI", use.name, ChainKind::kVariableNewer, use.count,
                    use.first, variable)) {
      return false;
    }
  }
  return true;
}

bool VARI_LoadOld(const DataImage& image, uint64_t body, uint64_t length) {
  const CodeWords code = FindCodeWords(image);
  for (uint64_t record = body; body + length - record >= 12; record += 12) {
    UseRecord use;
    if (!ReadUseRecord(image, "VARI", record, 4, &use)) return false;
    const int32_t variable = Code_Variable_Find(use.name);
    if (variable < 0) return UnknownVariable(use.name);
    if (!PatchChain(image, code, "VARI", use.name, ChainKind::kVariableOlder, use.count,
                    use.first, variable)) {
      return false;
    }
  }
  return true;
}

// --- FUNC ----------------------------------------------------------------------

namespace {

bool LinkFunction(const DataImage& image, const CodeWords& code, uint64_t record,
                  ChainKind kind) {
  UseRecord use;
  if (!ReadUseRecord(image, "FUNC", record, 4, &use)) return false;
  int32_t index = -1;
  Code_Function_Find(use.name, &index);
  if (index < 0) return UnknownFunction(use.name);
  return PatchChain(image, code, "FUNC", use.name, kind, use.count, use.first, index);
}

}  // namespace

bool FUNC_Load(const DataImage& image, uint64_t body, uint64_t length) {
  if (!g_GameHeader.format15) return FUNC_LoadOld(image, body, length);
  const uint32_t count = ReadU32(image, body);
  if (length < 4 || count > (length - 4) / 12) {
    return DataFile_Reject("FUNC", "function count larger than the chunk");
  }
  const CodeWords code = FindCodeWords(image);
  for (uint32_t i = 0; i < count; ++i) {
    if (!LinkFunction(image, code, body + 4 + 12 * uint64_t(i), ChainKind::kFunctionNewer)) {
      return false;
    }
  }
  const uint64_t locals = 4 + 12 * uint64_t(count);
  if (!Code_Variable_LoadLocals(image, body + locals, length - locals)) {
    return DataFile_Reject("FUNC", "malformed code-locals table");
  }
  return true;
}

bool FUNC_LoadOld(const DataImage& image, uint64_t body, uint64_t length) {
  if (length % 12 != 0) {
    return DataFile_Reject("FUNC", "length %llu is not a whole number of records",
                           static_cast<unsigned long long>(length));
  }
  const CodeWords code = FindCodeWords(image);
  for (uint64_t record = body; record < body + length; record += 12) {
    if (!LinkFunction(image, code, record, ChainKind::kFunctionOlder)) return false;
  }
  return true;
}

// --- CODE ----------------------------------------------------------------------

namespace {

// Old opcode (low 5 bits of the opcode byte) -> current opcode.
constexpr uint8_t kOpcodeUpgrade[32] = {
    0x00, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13,
    0x14, 0x15, 0x15, 0x15, 0x15, 0x15, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1F};
constexpr uint8_t kOpcodeCompare = 0x15;

// Bytes of operand after an instruction word with bit 30 set, by its first
// type: 8 for double and int64, 4 for float, int, long, bool and variable.
uint32_t OperandSize(uint32_t word) {
  switch ((word >> 16) & 0xF) {
    case 0:
    case 3:
      return 8;
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
      return 4;
    default:
      return 0;
  }
}

}  // namespace

bool Code_UpgradeOldOpcodes(const DataImage& image, uint64_t words, uint64_t length) {
  if (!DataImage_Contains(image, words, length)) {
    return DataFile_Reject("CODE", "code words outside the file");
  }
  for (uint64_t position = 0; position < length;) {
    if (length - position < 4) {
      return DataFile_Reject("CODE", "instruction cut off by its entry's end");
    }
    const uint32_t old = ReadU32(image, words + position);
    const uint32_t old_opcode = (old >> 24) & 0x1F;
    uint32_t word = (old & 0xE0FFFFFFu) | uint32_t(kOpcodeUpgrade[old_opcode]) << 24;
    // The six old comparison opcodes 17..22 become comparison kinds 1..6,
    // read from the low 5 bits: the byte's top bits are flags and would give
    // a kind no compare has.
    if (kOpcodeUpgrade[old_opcode] == kOpcodeCompare) {
      word = (word & 0xFFFF00FFu) | (old_opcode - 16) << 8;
    }
    WriteU32(image, words + position, word);
    position += 4;
    if ((old & 0x40000000u) != 0) position += OperandSize(old);
  }
  return true;
}

bool CODE_Load(const DataImage& image, uint64_t body, uint64_t length) {
  const uint32_t count = ReadU32(image, body);
  if (length < 4 || count > (length - 4) / 4) {
    return DataFile_Reject("CODE", "entry count larger than the chunk");
  }
  if (g_GameHeader.format15) return true;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t entry = ReadU32(image, body + 4 + 4 * uint64_t(i));
    if (entry == 0) continue;
    uint32_t code_length = 0;
    if (!DataImage_ReadU32(image, uint64_t(entry) + 4, &code_length)) {
      return DataFile_Reject("CODE", "entry %u lies outside the file", i);
    }
    // The upgrade rewrites the words in place: they must be this chunk's.
    const uint64_t words = uint64_t(entry) + 8;
    if (words < body || words > body + length || code_length > body + length - words) {
      return DataFile_Reject("CODE", "code of entry %u lies outside the chunk", i);
    }
    if (!Code_UpgradeOldOpcodes(image, words, code_length)) return false;
  }
  return true;
}
