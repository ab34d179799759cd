// Fuzz target of the JSON-struct library: the input, as a text, goes
// through jsons_decode, jsons_decode_safe and jsons_decrypt (a fixed key),
// and, as the content of the best-times file "hs.sav", through
// jsons_load_encrypted with the game's key and jsons_load, each inside a
// try as a script would call them. Parse exceptions and runtime errors are
// the only outcomes besides a value: nothing may crash or overflow the
// stack, and no work buffer or open text file may be left behind. The
// entry point's one-pass reader and the character-wise decoder must agree:
// the same value, or the same parse error at the same position.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fuzz/fuzz_setup.h"
#include "game/jsons/jsons_functions.h"
#include "game/jsons/jsons_ids.h"
#include "runner/base/console.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/function_types.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/script_exception.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/vm_services.h"
#include "runner/core/structs/js_globals.h"
#include "runner/core/structs/js_services.h"
#include "runner/io/buffer.h"
#include "runner/io/save_area.h"
#include "tests/game/jsons/jsons_game.h"

namespace {

std::vector<uint8_t> g_image;
std::filesystem::path g_best_times;

// Every text-file slot is free when the next open gets the first.
bool NoFileOpen() {
  int32_t open = -1, close = -1;
  Code_Function_Find("file_text_open_from_string", &open);
  Code_Function_Find("file_text_close", &close);
  RValue text, slot, ignored;
  RValue_InitString(&text, "");
  RValue_SetUndefined(&slot);
  RValue_SetUndefined(&ignored);
  RValue* args[1] = {&text};
  CInstance* self = JS_AsSelf(g_JSGlobalObject);
  VM_CallBuiltin(self, self, slot, 1, open, args);
  args[0] = &slot;
  VM_CallBuiltin(self, self, ignored, 1, close, args);
  const bool first = slot.real == 1;
  RValue_Free(&text);
  return first;
}

void Run(CompiledScriptFunction function, const std::string& text, bool with_key,
         const char* key = "fuzz key") {
  RValue args[2];
  RValue_InitString(&args[0], text.c_str());
  RValue_InitString(&args[1], key);
  RValue* pointers[2] = {&args[0], &args[1]};
  RValue result;
  RValue_SetUndefined(&result);
  CInstance* self = JS_AsSelf(g_JSGlobalObject);
  try {
    function(self, self, result, with_key ? 2 : 1, pointers);
  } catch (KKVSLException& e) {
    RValue_Free(&e.value);
  }
  RValue_Free(&result);
  RValue_Free(&args[0]);
  RValue_Free(&args[1]);
  if (Buffer_CountInUse() != 0) std::abort();
}

// The same value: kinds, number bits, string bytes, arrays item by item,
// structs by class, prototype and members.
bool Same(const RValue& a, const RValue& b) {
  if (RValue_Kind(&a) != RValue_Kind(&b)) return false;
  switch (RValue_Kind(&a)) {
    case KIND_NUMBER:
    case KIND_BOOL:
      return std::memcmp(&a.real, &b.real, sizeof a.real) == 0;
    case KIND_STRING:
      return std::strcmp(a.str->text, b.str->text) == 0;
    case KIND_ARRAY:
      if (a.arr->length != b.arr->length || a.arr->owner != b.arr->owner) return false;
      for (int32_t i = 0; i < a.arr->length; ++i) {
        if (!Same(a.arr->items[i], b.arr->items[i])) return false;
      }
      return true;
    case KIND_OBJECT: {
      KKObjectBase* x = a.obj;
      KKObjectBase* y = b.obj;
      if (std::strcmp(x->class_name != nullptr ? x->class_name : "",
                      y->class_name != nullptr ? y->class_name : "") != 0 ||
          x->prototype != y->prototype) {
        return false;
      }
      const int32_t count_x = x->member_map != nullptr ? x->member_map->count : 0;
      const int32_t count_y = y->member_map != nullptr ? y->member_map->count : 0;
      if (count_x != count_y) return false;
      for (int32_t i = 0; count_x > 0 && i < x->member_map->capacity; ++i) {
        const MemberMapEntry& entry = x->member_map->entries[i];
        if (entry.hash == 0) continue;
        const RValue* other = y->FindSlot(entry.key);
        if (other == nullptr || !Same(*entry.slot, *other)) return false;
      }
      return true;
    }
    default:
      return true;
  }
}

bool IsParseException(const RValue& thrown) {
  return RValue_Kind(&thrown) == KIND_OBJECT && thrown.obj->class_name != nullptr &&
         std::strcmp(thrown.obj->class_name, "vsl_Script_JsonStructParseException") == 0;
}

// Decodes, catching what is thrown: the value or the exception.
RValue Attempt(CompiledScriptFunction function, int32_t argc, RValue** args, bool* threw) {
  RValue result;
  RValue_SetUndefined(&result);
  CInstance* self = JS_AsSelf(g_JSGlobalObject);
  *threw = false;
  try {
    function(self, self, result, argc, args);
  } catch (KKVSLException& e) {
    RValue_Free(&result);
    *threw = true;
    return e.value;
  }
  return result;
}

// The entry point against the decoder started on the first character by
// a parse state made here (which the one-pass reader never reads).
void CompareRoads(const std::string& text, bool ordered) {
  const size_t first = text.find_first_not_of(" \t\n\v\f\r");
  if (first == std::string::npos || uint8_t(text[first]) >= 0x80 || text.size() > 1024) return;
  if (text.find('\0') != std::string::npos) return;
  RValue whole, from, state, flag, position;
  RValue_InitString(&whole, text.c_str());
  RValue_InitString(&from, text.c_str() + first);
  RValue_SetUndefined(&state);
  RValue_SetNewObject(&state);
  RValue_SetReal(&position, 1);
  RValue_Copy(state.obj->GetMemberSlotForWrite(jsons_id::kStr), &from);
  RValue_Copy(state.obj->GetMemberSlotForWrite(jsons_id::kPos), &position);
  RValue_SetBool(&flag, ordered);
  RValue* entry_args[1] = {&whole};
  RValue* direct_args[2] = {&state, &flag};
  bool entry_threw = false, direct_threw = false;
  RValue by_entry = Attempt(ordered ? Jsons_DecodeSafe : Jsons_Decode, 1, entry_args, &entry_threw);
  RValue direct = Attempt(Jsons_DecodeSubcontent, 2, direct_args, &direct_threw);
  if (entry_threw != direct_threw) std::abort();
  if (entry_threw) {
    // A runtime error (of the character builtins on a broken sequence) is
    // the same on both roads; parse exceptions must match exactly.
    const bool parse1 = IsParseException(by_entry), parse2 = IsParseException(direct);
    if (parse1 != parse2) std::abort();
  }
  if (entry_threw && IsParseException(by_entry)) {
    const RValue* d1 = by_entry.obj->GetMemberSlot(jsons_id::kDescription);
    const RValue* d2 = direct.obj->GetMemberSlot(jsons_id::kDescription);
    const RValue* p1 = by_entry.obj->GetMemberSlot(jsons_id::kPos);
    const RValue* p2 = direct.obj->GetMemberSlot(jsons_id::kPos);
    if (!Same(*d1, *d2) || RValue_Kind(p1) != KIND_NUMBER || RValue_Kind(p2) != KIND_NUMBER ||
        p1->real != p2->real + double(first)) {
      std::abort();
    }
  } else if (!entry_threw && !Same(by_entry, direct)) {
    std::abort();
  }
  RValue_Free(&by_entry);
  RValue_Free(&direct);
  RValue_Free(&state);
  RValue_Free(&whole);
  RValue_Free(&from);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz_StartScriptRuntime();
  if (!JsonsGame_Load(g_image)) std::abort();
  // A save area of the fuzzer's own for the best-times file.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("jsons_fuzz_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(root / SAVE_AREA_RUNNER_FOLDER / "hexbees");
  setenv("XDG_DATA_HOME", root.c_str(), 1);
  SaveArea_SetProject("hexbees", false);
  SaveArea_SetGameFile((root / "data.win").c_str());
  g_best_times = root / SAVE_AREA_RUNNER_FOLDER / "hexbees" / "hs.sav";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  Run(Jsons_Decode, text.c_str(), false);
  Run(Jsons_DecodeSafe, text.c_str(), false);
  Run(Jsons_DecryptEntry, text.c_str(), true);
  CompareRoads(text, false);
  CompareRoads(text, true);
  std::ofstream(g_best_times, std::ios::binary).write(text.data(), std::streamsize(text.size()));
  Run(Jsons_LoadEncrypted, "hs.sav", true, "h");
  Run(Jsons_Load, "hs.sav", false);
  if (!NoFileOpen()) std::abort();
  // What the calls made is garbage now.
  GC_CollectCore(4, 0, true);
  return 0;
}
