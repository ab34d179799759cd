// The external-function table and its call thunks. Each call shape is a
// typed function pointer made by a template, so the compiler lays out the
// arguments as the platform's calling convention wants them.
#include "runner/services/dll_calls.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/module/module.h"
#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/ds/ds_entry.h"
#include "runner/io/async_event.h"
#include "runner/io/save_area.h"

namespace {

// The row table has g_length slots, and the first g_used of them are filled. A row's index is the
// handle that DLL_Define returns and DLL_Call takes. Only DLLTable_SetLength removes rows.
DLLFunction** g_rows = nullptr;
int32_t g_length = 0;
int32_t g_used = 0;
// When set, DLL_CallCdecl4 and DLL_CallCdecl16 return without calling, so DLL_Call's result stays
// 0.
bool g_calls_disabled = false;

constexpr int32_t kPathCapacity = 1024;

// --- call shapes -----------------------------------------------------------

template <bool Text>
using Param = std::conditional_t<Text, char*, double>;

// Argument i of a shape: texts[i] when its mask bit says text, reals[i] otherwise. DLL_Call fills
// both arrays for every slot.
template <bool Text>
Param<Text> Pick(const double* reals, char* const* texts, size_t i) {
  if constexpr (Text) {
    return texts[i];
  } else {
    return reals[i];
  }
}

template <typename R>
void StoreResult(R value, RValue* result) {
  if constexpr (std::is_same_v<R, double>) {
    RValue_SetReal(result, value);
  } else {
    // The text stays the library's: the value takes a copy. A null text
    // gives a string without text, which reads as "".
    RValue_SetString(result, value);
  }
}

template <typename R, uint32_t Mask, size_t... I>
void CallShape(void* address, const double* reals, char* const* texts, RValue* result,
               std::index_sequence<I...>) {
  using Function = R (*)(Param<((Mask >> I) & 1u) != 0>...);
  (void)reals;
  (void)texts;
  StoreResult(reinterpret_cast<Function>(address)(
                  Pick<((Mask >> I) & 1u) != 0>(reals, texts, I)...),
              result);
}

template <int32_t N, uint32_t Mask, bool TextResult>
void Shape(void* address, const double* reals, char* const* texts, RValue* result) {
  using R = std::conditional_t<TextResult, char*, double>;
  CallShape<R, Mask>(address, reals, texts, result, std::make_index_sequence<N>());
}

// Shapes by argument count, then the text mask, then the result (real
// first): those of n arguments start at 2 * (2^n - 1).
struct ShapeTable {
  // 62 = 2 + 4 + 8 + 16 + 32: two results for each of the 2^n masks, for n from 0 to 4.
  DLLShape shapes[62];
};

template <int32_t N, uint32_t... M>
constexpr void FillShapes(DLLShape* out, std::integer_sequence<uint32_t, M...>) {
  // Example: n 2 starts at 6, and mask 3 fills slot 12 with the real-result shape and slot 13 with
  // the text-result one.
  const int32_t first = 2 * ((1 << N) - 1);
  ((out[first + 2 * int32_t(M)] = Shape<N, M, false>,
    out[first + 2 * int32_t(M) + 1] = Shape<N, M, true>),
   ...);
}

constexpr ShapeTable MakeShapes() {
  ShapeTable table{};
  FillShapes<0>(table.shapes, std::make_integer_sequence<uint32_t, 1>());
  FillShapes<1>(table.shapes, std::make_integer_sequence<uint32_t, 2>());
  FillShapes<2>(table.shapes, std::make_integer_sequence<uint32_t, 4>());
  FillShapes<3>(table.shapes, std::make_integer_sequence<uint32_t, 8>());
  FillShapes<4>(table.shapes, std::make_integer_sequence<uint32_t, 16>());
  return table;
}

// Built at compile time, so every shape exists before any library is loaded.
constexpr ShapeTable kShapes = MakeShapes();

// 5 to 16 doubles.
using RealsCall = void (*)(void* address, const double* reals, RValue* result, bool text);

template <size_t... I>
void CallReals(void* address, const double* reals, RValue* result, bool text,
               std::index_sequence<I...>) {
  if (text) {
    using Function = char* (*)(decltype(I, 0.0)...);
    StoreResult(reinterpret_cast<Function>(address)(reals[I]...), result);
  } else {
    using Function = double (*)(decltype(I, 0.0)...);
    StoreResult(reinterpret_cast<Function>(address)(reals[I]...), result);
  }
}

template <size_t N>
void Reals(void* address, const double* reals, RValue* result, bool text) {
  CallReals(address, reals, result, text, std::make_index_sequence<N>());
}

// Indexed by argument count. Counts 0 to 4 are null because those go through kShapes, and
// DLL_CallCdecl16 rejects them before indexing.
constexpr RealsCall kRealsCalls[DLL_MAX_ARGUMENTS + 1] = {
    nullptr,   nullptr,    nullptr,    nullptr,    nullptr,    Reals<5>,
    Reals<6>,  Reals<7>,   Reals<8>,   Reals<9>,   Reals<10>,  Reals<11>,
    Reals<12>, Reals<13>,  Reals<14>,  Reals<15>,  Reals<16>};

// --- the entry points a "RegisterCallbacks" export receives ------------------

void PostEventWithMap(int32_t map, int32_t kind) { Async_CreateEventWithMap(map, kind); }

using RegisterCallbacks = void (*)(void*, void*, void*, void*);

// Hands the library four runtime entry points in this order: event posting, map creation, real
// insert, string insert.
void GiveCallbacks(void* address) {
  reinterpret_cast<RegisterCallbacks>(address)(
      reinterpret_cast<void*>(PostEventWithMap), reinterpret_cast<void*>(DsMap_CreateWithPairs),
      reinterpret_cast<void*>(DsMap_InsertReal), reinterpret_cast<void*>(DsMap_InsertString));
}

// --- the table ----------------------------------------------------------------

void FreeRow(DLLFunction* row) {
  if (row == nullptr) return;
  MM_Free(row->library_path);
  MM_Free(row->function_name);
  MM_Free(row);
}

// Whether any used row holds the module.
bool ModuleInUse(const PlatformModule* module) {
  // Only used rows count, and a row freed by DLL_Free holds null.
  for (int32_t i = 0; i < g_used; ++i) {
    if (g_rows[i]->module == module) return true;
  }
  return false;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// ".." as a whole name between separators.
bool HasParentStep(const char* name) {
  const char* start = name;
  for (const char* p = name;; ++p) {
    if (*p == '\0' || IsSeparator(*p)) {
      if (p - start == 2 && start[0] == '.' && start[1] == '.') return true;
      if (*p == '\0') return false;
      start = p + 1;
    }
  }
}

bool EndsWithDll(const std::string& name) {
  if (name.size() < 4) return false;
  const char* tail = name.c_str() + name.size() - 4;
  // | 0x20 lowers ASCII capitals, so ".DLL" and ".Dll" match too.
  return tail[0] == '.' && (tail[1] | 0x20) == 'd' && (tail[2] | 0x20) == 'l' &&
         (tail[3] | 0x20) == 'l';
}

// The library by its path, then by the fallback forms of its file name cut
// at its first '.', in the same folder.
PlatformModule* LoadLibraryAt(const char* path) {
  char error[512];
  PlatformModule* module = Module_Open(path, error, sizeof error);
  if (module != nullptr) return module;
  DebugOutputConsole->Output("dlopen %s: %s\n", path, error);
  const char* slash = std::strrchr(path, '/');
  const std::string folder(path, size_t(slash - path) + 1);
  std::string stem(slash + 1);
  const size_t dot = stem.find('.');
  if (dot == std::string::npos) return nullptr;
  stem.resize(dot);
  static constexpr const char* kForms[] = {"lib%s.so",     "%s_x64.so",     "lib%s_x64.so",
                                           "%s_arm.so",    "lib%s_arm.so",  "%s_arm64.so",
                                           "lib%s_arm64.so"};
  for (const char* form : kForms) {
    char file[kPathCapacity];
    const int written = std::snprintf(file, sizeof file, form, stem.c_str());
    // A form that would not fit in kPathCapacity is skipped rather than cut short.
    if (written < 0 || size_t(written) >= sizeof file) continue;
    const std::string candidate = folder + file;
    module = Module_Open(candidate.c_str());
    if (module != nullptr) return module;
  }
  return nullptr;
}

}  // namespace

// Maps a script's library name to a path under the game file folder in out. It refuses a null or
// empty name, a leading separator or drive letter such as "C:", a ".." step, a mapped path ending
// in '/', and one that would not fit in capacity with its terminator. Example: "libs\\Net.DLL"
// becomes the folder followed by "libs/Net.so". reason gets null on success and the refusal text
// otherwise.
bool DLL_MapLibraryPath(const char* name, char* out, int32_t capacity, const char** reason) {
  const char* why = nullptr;
  if (name == nullptr || name[0] == '\0') {
    why = "no library name";
  } else if (IsSeparator(name[0]) || (name[0] != '\0' && name[1] == ':')) {
    why = "an absolute path leaves the game's folder";
  } else if (HasParentStep(name)) {
    why = "\"..\" leaves the game's folder";
  }
  std::string path;
  if (why == nullptr) {
    path = name;
    // A name written for Windows: '\' separates, and a trailing ".dll"
    // names the library file of this platform.
    for (char& c : path) {
      if (c == '\\') c = '/';
    }
    if (EndsWithDll(path)) path.replace(path.size() - 4, 4, ".so");
    path = GetGameFileDirectory() + path;
    if (path.back() == '/') why = "no file name";
    // The size must stay below capacity so the memcpy below has room for the terminator.
    if (path.size() >= size_t(capacity)) why = "the path is too long";
  }
  if (reason != nullptr) *reason = why;
  if (why != nullptr) {
    // On refusal out is left as an empty text, when it has room for one.
    if (capacity > 0) out[0] = '\0';
    return false;
  }
  std::memcpy(out, path.c_str(), path.size() + 1);
  return true;
}

// Binds a library function to a row and returns its index, or -1. The calling convention is
// ignored, and flags must hold argument_count entries. A function already defined for the same
// mapped path reuses its row and takes the new count, flags and result kind. A row whose library
// DLL_Free closed takes the library loaded now.
int32_t DLL_Define(const char* library, const char* function, int32_t /*convention*/,
                   int32_t argument_count, const int32_t* flags, int32_t result_is_string) {
  const char* name = function != nullptr ? function : "";
  if (argument_count > DLL_MAX_ARGUMENTS) {
    DebugOutputConsole->Output(
        "ERROR :: DLL_Define :: function %s has too many parameters (limit 16) - has %d\n", name,
        argument_count);
    return -1;
  }
  if (argument_count < 0) argument_count = 0;
  // Above 4 arguments only the all-real calls in kRealsCalls exist, so any text flag is refused.
  if (argument_count > 4) {
    for (int32_t i = 0; i < argument_count; ++i) {
      if (flags[i] != 0) {
        DebugOutputConsole->Output(
            "ERROR :: DLL_Define :: function %s has more than 4 parameters and they are not all "
            "numbers\n",
            name);
        return -1;
      }
    }
  }
  char path[kPathCapacity];
  const char* reason = nullptr;
  if (!DLL_MapLibraryPath(library, path, kPathCapacity, &reason)) {
    OutputConsole->Output("DLL_Define :: library %s refused: %s\n",
                          library != nullptr ? library : "", reason);
    return -1;
  }
  PlatformModule* module = nullptr;
  // Looks for rows with this mapped path; the last such row's library is reused when that row
  // still holds one.
  for (int32_t i = 0; i < g_used; ++i) {
    if (std::strcmp(g_rows[i]->library_path, path) == 0) module = g_rows[i]->module;
  }
  bool loaded_here = false;
  if (module == nullptr) {
    module = LoadLibraryAt(path);
    if (module == nullptr) {
      // The loader here gives a reason text, not an error number (it went to
      // the debug console above): the line keeps its form with code 0.
      OutputConsole->Output("LoadLibraryW %s failed with error code %d\n", path, 0);
      return -1;
    }
    loaded_here = true;
  }
  int32_t index = -1;
  // A row matches on both the mapped path and the function name.
  for (int32_t i = 0; i < g_used; ++i) {
    if (std::strcmp(g_rows[i]->library_path, path) == 0 &&
        std::strcmp(g_rows[i]->function_name, name) == 0) {
      index = i;
    }
  }
  if (index >= 0 && g_rows[index]->module == nullptr) {
    // Defined again after DLL_Free: the row takes the library loaded now.
    void* address = Module_Symbol(module, name);
    if (address == nullptr) {
      if (loaded_here && !ModuleInUse(module)) Module_Close(module);
      return -1;
    }
    g_rows[index]->module = module;
    g_rows[index]->address = address;
  }
  if (index < 0) {
    void* address = Module_Symbol(module, name);
    if (address == nullptr) {
      // A library no row uses would stay loaded for nothing.
      if (loaded_here && !ModuleInUse(module)) Module_Close(module);
      return -1;
    }
    // The table grows five slots at a time.
    if (g_used == g_length) DLLTable_SetLength(g_used + 5);
    auto* row = static_cast<DLLFunction*>(MM_Alloc(sizeof(DLLFunction)));
    std::memset(row, 0, sizeof *row);
    row->module = module;
    row->library_path = String_Duplicate(path);
    row->function_name = String_Duplicate(name);
    row->address = address;
    index = g_used;
    g_rows[g_used++] = row;
  }
  DLLFunction* row = g_rows[index];
  row->argument_count = argument_count;
  for (int32_t i = 0; i < argument_count; ++i) row->argument_flags[i] = flags[i];
  row->result_is_string = result_is_string != 0 ? 1 : 0;
  // Up to four arguments get a shape from kShapes through the shape code. More arguments go
  // through kRealsCalls, and the row keeps a null shape.
  row->shape = argument_count <= 4
                   ? DLL_ShapeForCode(DLL_ShapeCode(argument_count, row->argument_flags,
                                                    row->result_is_string))
                   : nullptr;
  // Any function whose name contains "RegisterCallbacks" is called with the runtime's entry
  // points, on each definition.
  if (std::strstr(row->function_name, "RegisterCallbacks") != nullptr) GiveCallbacks(row->address);
  return index;
}

// Calls row index with args and puts the library's answer in result. result is reset to 0 first
// and stays 0 for a bad index, an argument count other than the defined one, or a row whose
// library was freed. Numbers and bools go as doubles, strings as copies of their text, and
// pointers as their address; any other kind leaves 0 and null.
void DLL_Call(int32_t index, int32_t argument_count, const RValue* args, RValue* result) {
  RValue_Free(result);
  RValue_SetReal(result, 0.0);
  if (index < 0 || index >= g_used) return;
  const DLLFunction* row = g_rows[index];
  if (argument_count != row->argument_count || row->module == nullptr) return;
  // Zeroed, so slots that no argument fills hold 0.0 and null.
  double reals[DLL_ARGUMENT_SLOTS] = {};
  char* texts[DLL_ARGUMENT_SLOTS] = {};
  for (int32_t i = 0; i < argument_count; ++i) {
    const RValue* v = &args[i];
    switch (RValue_Kind(v)) {
      case KIND_NUMBER:
      case KIND_INT32:
      case KIND_INT64:
      case KIND_BOOL:
        reals[i] = RValue_ToReal(v);
        break;
      case KIND_STRING:
        // A copy: the library must not write into a shared string.
        if (v->str != nullptr && v->str->text != nullptr) texts[i] = String_Duplicate(v->str->text);
        break;
      default:
        break;
    }
    // A pointer value goes as the raw address (a buffer's, for example):
    // that is how scripts hand memory to a library.
    if (v->kind == KIND_PTR) texts[i] = static_cast<char*>(v->ptr);
  }
  // Four or fewer arguments use the row's shape, which may mix texts and reals; five or more pass
  // reals only.
  if (argument_count <= 4) {
    DLL_CallCdecl4(index, reals, texts, result);
  } else {
    DLL_CallCdecl16(index, reals, result);
  }
  // Only the string copies made above are freed; pointer slots are not freed here.
  for (int32_t i = 0; i < argument_count; ++i) {
    if (RValue_Kind(&args[i]) == KIND_STRING) MM_Free(texts[i]);
  }
}

void DLL_CallCdecl4(int32_t index, const double* reals, char* const* texts, RValue* result) {
  if (g_calls_disabled) return;
  const DLLFunction* row = g_rows[index];
  if (row->shape != nullptr) row->shape(row->address, reals, texts, result);
}

void DLL_CallCdecl16(int32_t index, const double* reals, RValue* result) {
  if (g_calls_disabled) return;
  const DLLFunction* row = g_rows[index];
  if (row->argument_count < 5 || row->argument_count > DLL_MAX_ARGUMENTS) return;
  kRealsCalls[row->argument_count](row->address, reals, result, row->result_is_string != 0);
}

// Closes the library of a mapped path and clears the module of each row that uses it. The rows
// keep their names and signatures, so DLL_Define can bind the same index again, and DLL_Call
// answers 0 in the meantime. Only the first matching row's module is closed.
void DLL_Free(const char* library) {
  char path[kPathCapacity];
  if (!DLL_MapLibraryPath(library, path, kPathCapacity, nullptr)) return;
  PlatformModule* closed = nullptr;
  for (int32_t i = 0; i < g_used; ++i) {
    DLLFunction* row = g_rows[i];
    if (row->module == nullptr || std::strcmp(row->library_path, path) != 0) continue;
    if (closed == nullptr) {
      closed = row->module;
      Module_Close(closed);
    }
    row->module = nullptr;
  }
}

// Resizes the table to length slots. Shrinking frees the rows from length upward and closes a
// library once no slot holds it; length 0 frees the array. New slots start null, and g_used is cut
// to length.
void DLLTable_SetLength(int32_t length) {
  if (length < 0) length = 0;
  for (int32_t i = length; i < g_length; ++i) {
    if (g_rows[i] == nullptr) continue;
    // Each library closes once, with its last row.
    PlatformModule* module = g_rows[i]->module;
    g_rows[i]->module = nullptr;
    bool shared = false;
    // This row's module was cleared first, so the scan covers the whole table, rows above i
    // included. A library still held elsewhere closes when its last row goes.
    for (int32_t k = 0; k < g_length && !shared; ++k) {
      shared = g_rows[k] != nullptr && g_rows[k]->module == module;
    }
    if (module != nullptr && !shared) Module_Close(module);
    FreeRow(g_rows[i]);
    g_rows[i] = nullptr;
  }
  if (length == 0) {
    MM_Free(g_rows);
    g_rows = nullptr;
  } else {
    g_rows = static_cast<DLLFunction**>(MM_ReAlloc(g_rows, uint64_t(length) * sizeof(DLLFunction*)));
    for (int32_t i = g_length; i < length; ++i) g_rows[i] = nullptr;
  }
  g_length = length;
  if (g_used > length) g_used = length;
}

int32_t DLLTable_Count() { return g_used; }

// Null for any index outside the used rows.
const DLLFunction* DLLTable_Row(int32_t index) {
  return index >= 0 && index < g_used ? g_rows[index] : nullptr;
}

void DLL_SetCallsDisabled(bool disabled) { g_calls_disabled = disabled; }

// Packs a signature into decimal digits. The ones digit is the result (1 real, 2 text), then one
// digit per argument from the tens up (1 real, 2 text); only the first four arguments count.
// Example: a text then a real with a real result gives 1 + 10 * 2 + 100 * 1 = 121.
int32_t DLL_ShapeCode(int32_t argument_count, const int32_t* flags, int32_t result_is_string) {
  int32_t code = result_is_string != 0 ? 2 : 1;
  int32_t place = 10;
  for (int32_t i = 0; i < argument_count && i < 4; ++i, place *= 10) {
    code += place * (flags[i] != 0 ? 2 : 1);
  }
  return code;
}

// Reverses DLL_ShapeCode. It gives null for a code of 0 or less, a ones digit or argument digit
// other than 1 or 2, or more than four argument digits. Example: 121 gives result 1, mask 1 and
// count 2, so slot 2 * 3 + 2 * 1 + 0 = 8.
DLLShape DLL_ShapeForCode(int32_t code) {
  const int32_t result = code % 10;
  if (code <= 0 || (result != 1 && result != 2)) return nullptr;
  int32_t count = 0;
  uint32_t mask = 0;
  for (int32_t rest = code / 10; rest != 0; rest /= 10, ++count) {
    const int32_t digit = rest % 10;
    if (count == 4 || (digit != 1 && digit != 2)) return nullptr;
    if (digit == 2) mask |= 1u << count;
  }
  return kShapes.shapes[2 * ((1 << count) - 1) + 2 * int32_t(mask) + (result - 1)];
}
