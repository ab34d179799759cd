// Fuzz target of the data-structure texts: the first byte's low seven bits
// choose the kind (stack, queue, list, map, priority queue, grid) or the
// JSON readers (json_decode, json_parse, ds_map_secure_load_buffer), its
// top bit the legacy encoding (for the secure buffer: no tag in front of
// the input); the rest, up to its first zero byte, is the text (the secure
// buffer takes every byte). Reading must never crash, read outside the
// text or allocate beyond what the text can fill; what was read, written
// and read again must write the same text (a map only from its second
// writing on: the unversioned form keeps repeated keys that a versioned
// text gives once; and its pairs as a set, since keys hashed by reference
// iterate in address order; decoded JSON from its second encoding on:
// integers come back as doubles).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <json-c/json_object.h>

#include "fuzz/fuzz_setup.h"
#include "runner/base/console.h"
#include "runner/base/int_hash.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/ibuffer.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/vm_services.h"
#include "runner/core/structs/js_services.h"
#include "runner/ds/builtins_json.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_grid.h"
#include "runner/ds/ds_json.h"
#include "runner/ds/ds_list.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_priority.h"
#include "runner/ds/ds_queue.h"
#include "runner/ds/ds_stack.h"
#include "runner/io/buffer.h"
#include "runner/io/ds_map_secure.h"

namespace {


template <typename T>
std::string Written(const T& structure) {
  char* text = nullptr;
  structure.WriteToString(&text);
  std::string s = text != nullptr ? text : "";
  MM_Free(text);
  return s;
}

// What two readings of one text must share. A map's pairs as a sorted set:
// keys hashed by reference (arrays) sit in buckets by address, so two maps
// read from one text may iterate them in another order.
template <typename T>
std::string Canonical(const T& structure) {
  return Written(structure);
}
template <>
std::string Canonical<CDS_Map>(const CDS_Map& map) {
  std::vector<std::string> pairs;
  for (IntHashNode* node = IntHash_First(&map.hash); node != nullptr;
       node = IntHash_Next(&map.hash, node)) {
    const auto* pair = static_cast<const CDS_MapPair*>(node->value);
    CDS_Map one(1);
    one.Add(&pair->key, &pair->value);
    pairs.push_back(Written(one));
  }
  std::sort(pairs.begin(), pairs.end());
  std::string joined;
  for (const std::string& pair : pairs) joined += pair + "\n";
  return joined;
}

// An empty structure of the kind (a grid is made with its size).
template <typename T>
std::unique_ptr<T> Empty() {
  return std::make_unique<T>();
}
template <>
std::unique_ptr<CDS_Grid> Empty<CDS_Grid>() {
  return std::make_unique<CDS_Grid>(0, 0);
}

// Read, written, read again and written again: the two readings agree.
template <typename T, typename Read>
void RoundTrip(const char* text, Read&& read, int passes) {
  std::string written;
  std::string canonical;
  {
    auto first = Empty<T>();
    if (!read(first.get(), text)) return;
    written = Written(*first);
    canonical = Canonical(*first);
  }
  for (int pass = 1; pass < passes; ++pass) {
    auto again = Empty<T>();
    if (!read(again.get(), written.c_str())) std::abort();
    const std::string recanonical = Canonical(*again);
    if (pass == passes - 1 && recanonical != canonical) std::abort();
    written = Written(*again);
    canonical = recanonical;
  }
}

template <typename T>
void Structure(const char* text, bool legacy) {
  // The written text is in the current encoding: only the first read may
  // be legacy.
  bool first = true;
  RoundTrip<T>(
      text,
      [&](T* s, const char* t) {
        const bool use_legacy = first && legacy;
        first = false;
        return s->ReadFromString(t, use_legacy);
      },
      2);
}

// The builtin's result through the builtin table: a number's value, or -1
// with the text in *text for a string.
double Call(const char* name, RValue argument, std::string* text = nullptr) {
  int32_t row = -1;
  Code_Function_Find(name, &row);
  RValue result;
  RValue_SetUndefined(&result);
  RValue* pointers[1] = {&argument};
  VM_CallBuiltin(nullptr, nullptr, result, 1, row, pointers);
  double number = -1;
  if (RValue_Kind(&result) == KIND_NUMBER) number = result.real;
  if (text != nullptr && RValue_Kind(&result) == KIND_STRING && result.str != nullptr) {
    *text = result.str->text != nullptr ? result.str->text : "";
  }
  RValue_Free(&result);
  RValue_Free(&argument);
  ArgTextArena_Reset();
  return number;
}

RValue Text(const std::string& text) {
  RValue value;
  RValue_InitString(&value, text.c_str());
  return value;
}

RValue Number(double x) {
  RValue value;
  RValue_SetReal(&value, x);
  return value;
}

// The JSON text of a decoded map, or "" when there is none.
std::string Decoded(const std::string& text) {
  const double map = Call("json_decode", Text(text));
  std::string encoded;
  if (map >= 0) Call("json_encode", Number(map), &encoded);
  return encoded;
}

void JsonDecode(const std::string& text) {
  const std::string first = Decoded(text);
  if (first.empty()) return;
  const std::string second = Decoded(first);
  if (second.empty() || Decoded(second) != second) std::abort();
}

void JsonParse(const std::string& text) {
  json_object* tree = JSON_Parse(text.c_str());
  if (tree == nullptr) return;
  RValue value;
  RValue_SetUndefined(&value);
  JSON_ToValue(tree, &value);
  json_object_put(tree);
  json_object* again = JSON_EncodeValue(&value);
  std::string written;
  JSON_WriteText(again, &written);
  json_object_put(again);
  RValue_Free(&value);
}

void SecureBuffer(const uint8_t* bytes, size_t count, bool tagged) {
  std::string input;
  if (tagged) {
    char* tag = DsMapSecure_MakeMachineTag();
    input = tag;
    MM_Free(tag);
  }
  input.append(reinterpret_cast<const char*>(bytes), count);
  const int32_t buffer = Buffer_Create(int32_t(input.size()) + 1, BUFFER_FIXED, 1);
  Buffer_WriteBytes(buffer, input.data(), int32_t(input.size()));
  Buffer_Get(buffer)->position = 0;
  const double map = Call("ds_map_secure_load_buffer", Number(buffer));
  std::string encoded;
  if (map >= 0) Call("json_encode", Number(map), &encoded);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz_StartScriptRuntime();
  // Parsed objects become structs whose members are named like a game's.
  g_GameHeaderFlags.bytecode_format = 17;
  JsonBuiltins_Register();
  DsMapSecure_Register();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool legacy = (data[0] & 0x80) != 0;
  Code_Variable_Init(0, 0);
  g_ErrorSuppressed = true;
  switch ((data[0] & 0x7F) % 9) {
    case 0:
      Structure<CDS_Stack>(text.c_str(), legacy);
      break;
    case 1:
      Structure<CDS_Queue>(text.c_str(), legacy);
      break;
    case 2:
      Structure<CDS_List>(text.c_str(), legacy);
      break;
    case 3:
      RoundTrip<CDS_Map>(
          text.c_str(), [](CDS_Map* m, const char* t) { return m->ReadFromString(t); }, 3);
      break;
    case 4:
      Structure<CDS_Priority>(text.c_str(), legacy);
      break;
    case 5:
      Structure<CDS_Grid>(text.c_str(), legacy);
      break;
    case 6:
      JsonDecode(text.c_str());
      break;
    case 7:
      JsonParse(text.c_str());
      break;
    default:
      SecureBuffer(data + 1, size - 1, !legacy);
      break;
  }
  g_ErrorSuppressed = false;
  g_ErrorPending = false;
  DS_FreeAll();
  Buffer_FreeAll();
  // Arrays and structs the texts made are garbage now.
  GC_CollectCore(4, 0, true);
  return 0;
}
