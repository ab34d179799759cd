// The extension registry: packages read from "EXTN", their functions
// defined as external functions at preparation, and the calls and the
// initialisation and finalisation walks over them.
#include "runner/services/extension.h"

#include <cstdio>
#include <cstring>

#include "runner/base/console.h"
#include "runner/base/data_image.h"
#include "runner/base/memory_manager.h"
#include "runner/base/random.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/code_constant.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/script_table.h"
#include "runner/data/chunk_handlers.h"
#include "runner/services/dll_calls.h"
#include "runner/world/instances/instance.h"
#include "runner/world/rooms/room_lifecycle.h"

namespace {

// A package is dropped at preparation only when its folder text matches this exactly
// (case-sensitive strcmp), before any of its constants or functions are defined.
constexpr const char* kMakerFolder = "VaelGames";

// Slots are null for a package offset of 0 in the chunk and for a package dropped at preparation,
// so every walk skips nulls.
CExtensionPackage** g_packages = nullptr;
int32_t g_package_count = 0;
// Stays 0 when no function has a positive id, so the tables still hold one entry.
int32_t g_highest_id = 0;
// Both tables are indexed by function id from 0 to g_highest_id; -1 marks an id no function
// claimed, and a kind of 0 marks one that was defined and may be called.
int32_t* g_dll_rows = nullptr;
int32_t* g_kinds = nullptr;

// The old text is freed first, and a null text leaves the field null instead of copying.
void Replace(char** field, const char* text) {
  MM_Free(*field);
  *field = text != nullptr ? String_Duplicate(text) : nullptr;
}

// Resizes an owned array of objects: those beyond n go, new slots get
// default objects.
template <typename T>
void ResizeObjects(T*** items, int32_t* capacity, int32_t* count, int32_t n) {
  // Capacity always ends equal to count. For example, capacity 3 and n 5 keeps slots 0 to 2 and
  // makes slots 3 and 4; capacity 3 and n 1 deletes slots 1 and 2 and shrinks the array.
  if (n < 0) n = 0;
  for (int32_t i = n; i < *capacity; ++i) delete (*items)[i];
  if (n == 0) {
    MM_Free(*items);
    *items = nullptr;
  } else {
    *items = static_cast<T**>(MM_ReAlloc(*items, uint64_t(n) * sizeof(T*)));
    for (int32_t i = *capacity; i < n; ++i) (*items)[i] = new T();
  }
  *capacity = n;
  *count = n;
}

// Resetting g_highest_id and nulling both tables makes Extension_CallFunction and Extension_DLLRow
// refuse every id until Extension_Prepare rebuilds them.
void FreeTables() {
  MM_Free(g_dll_rows);
  MM_Free(g_kinds);
  g_dll_rows = nullptr;
  g_kinds = nullptr;
  g_highest_id = 0;
}

// Null slots are passed to delete as they are, which does nothing.
void FreePackages() {
  for (int32_t k = 0; k < g_package_count; ++k) delete g_packages[k];
  MM_Free(g_packages);
  g_packages = nullptr;
  g_package_count = 0;
}

// --- reading the chunk ---------------------------------------------------------

struct Reader {
  const DataImage& image;
  // Sticky: after the first failed read, every later read answers 0 or null without touching the
  // image, so a record can be read whole and checked once.
  bool ok = true;

  uint32_t U32(uint64_t at) {
    uint32_t v = 0;
    if (ok && !DataImage_ReadU32(image, at, &v)) ok = false;
    return ok ? v : 0;
  }
  // Reinterprets the u32 bits, so 0xFFFFFFFF reads as -1.
  int32_t I32(uint64_t at) { return int32_t(U32(at)); }
  // The text a reference names; null for reference 0.
  const char* Text(uint64_t at) {
    // A failed offset read also returns null here, but leaves ok false, so callers tell it from
    // reference 0.
    const uint32_t offset = U32(at);
    if (!ok || offset == 0) return nullptr;
    const char* text = DataImage_Text(image, offset);
    if (text == nullptr) ok = false;
    return text;
  }
  // A count of u32 offsets that must fit in the image after at.
  bool CountFits(uint64_t at, int64_t count) {
    // Checks count * 4 bytes starting at at, so a negative count or a table running past the image
    // both fail.
    if (count < 0 || !DataImage_Contains(image, at, uint64_t(count) * 4)) ok = false;
    return ok;
  }
};

// Always false, so callers can write return Refuse(...) or r.ok || Refuse(...).
bool Refuse(const char* what) {
  OutputConsole->Output("EXTN: %s\n", what);
  return false;
}

// The function record is name, id, kind, return type, external name and argument count at 4-byte
// steps from at, then one u32 type per argument from at + 24.
bool ReadFunction(Reader& r, uint64_t at, CExtensionFunction* f) {
  f->SetName(r.Text(at));
  f->id = r.I32(at + 4);
  f->kind = r.I32(at + 8);
  f->return_type = r.I32(at + 12);
  f->SetExternalName(r.Text(at + 16));
  f->argument_count = r.I32(at + 20);
  if (!r.ok) return Refuse("a function record lies outside the file");
  // Negative ids pass here; preparation skips them, so such a function is never callable.
  if (f->id > EXTENSION_MAX_ID) return Refuse("a function id is too large");
  // A negative argument_count reads no types; a count of 20 reads only the first 16.
  const int32_t types = f->argument_count < EXTENSION_MAX_ARGUMENT_TYPES
                            ? f->argument_count
                            : EXTENSION_MAX_ARGUMENT_TYPES;
  for (int32_t a = 0; a < types; ++a) f->SetArgumentType(a, r.I32(at + 24 + 4 * uint64_t(a)));
  return r.ok || Refuse("a function record lies outside the file");
}

// The file record is file name, finalisation name, initialisation name (in that order), kind and
// function count, then function offsets from at + 20.
bool ReadFile(Reader& r, uint64_t at, CExtensionFile* file) {
  file->SetFileName(r.Text(at));
  file->SetFinalName(r.Text(at + 4));
  file->SetInitName(r.Text(at + 8));
  file->kind = r.I32(at + 12);
  const int32_t count = r.I32(at + 16);
  if (!r.ok || !r.CountFits(at + 20, count)) return Refuse("a file record lies outside the file");
  // Sizing first gives every slot a default object for ReadFunction to fill.
  file->SetFunctionCount(count);
  for (int32_t m = 0; m < count; ++m) {
    const uint32_t offset = r.U32(at + 20 + 4 * uint64_t(m));
    // Unlike an empty package file slot, a function offset of 0 fails the whole load.
    if (offset == 0) return Refuse("a function record offset is 0");
    if (!ReadFunction(r, offset, file->functions[m])) return false;
  }
  return true;
}

// The package record is folder, two more texts and a file count, then file offsets from at + 16.
bool ReadPackage(Reader& r, uint64_t at, CExtensionPackage* package) {
  package->SetFolder(r.Text(at));
  package->SetSecondText(r.Text(at + 4));
  package->SetThirdText(r.Text(at + 8));
  const int32_t count = r.I32(at + 12);
  if (!r.ok || !r.CountFits(at + 16, count)) return Refuse("a package record lies outside the file");
  package->SetFileCount(count);
  for (int32_t j = 0; j < count; ++j) {
    const uint32_t offset = r.U32(at + 16 + 4 * uint64_t(j));
    // An offset of 0 keeps the default empty file in that slot.
    if (offset != 0 && !ReadFile(r, offset, package->files[j])) return false;
  }
  return true;
}

bool LoadChunk(const DataImage& image, uint64_t body, uint64_t length) {
  return Extension_Load(image, body, length);
}

bool PrepareChunk() { return Extension_Prepare(); }

// --- the walks ----------------------------------------------------------------

using NameOf = const char* (*)(const CExtensionFile*);

// Walks packages, then files, in stored order, and stops at the first failure, so later files'
// functions do not run.
bool RunFunctions(NameOf name_of, const char* missing) {
  for (int32_t k = 0; k < g_package_count; ++k) {
    const CExtensionPackage* package = g_packages[k];
    if (package == nullptr) continue;
    for (int32_t j = 0; j < package->file_count; ++j) {
      const char* name = name_of(package->files[j]);
      if (name == nullptr || name[0] == '\0') continue;
      // A fresh instance serves as both self and other for the call and is detached afterwards, on
      // the exception path as well.
      auto* self = new CInstance(0.0f, 0.0f, 0, 0, false);
      char script[1024];
      // Names longer than the buffer are cut off by snprintf, so the lookup would then search for
      // the shortened name.
      std::snprintf(script, sizeof script, "vsl_Script_%s", name);
      const int32_t index = Script_Find(script);
      bool ok = true;
      try {
        if (index >= 0) {
          RValue result{};
          RValue_SetUndefined(&result);
          ok = Script_Perform(index, self, self, 0, &result, nullptr);
          RValue_Free(&result);
          if (!ok) VM_ReportError(missing, name);
        } else if (const CExtensionFunction* f = package->FindFunction(name)) {
          // A function whose id lies outside the tables or was never defined is skipped silently,
          // and the walk still counts it as a success.
          if (f->id >= 0 && f->id <= g_highest_id && g_kinds[f->id] == 0) {
            RValue result{};
            // Called with no arguments; per dll_calls.h, a row that takes arguments only leaves
            // result as the real 0.
            DLL_Call(g_dll_rows[f->id], 0, nullptr, &result);
            RValue_Free(&result);
          }
        } else {
          ok = false;
          VM_ReportError(missing, name);
        }
      } catch (...) {
        self->Detach();
        throw;
      }
      self->Detach();
      if (!ok) return false;
    }
  }
  return true;
}

// Registered in Extension_InstallServices; the chunk's free step clears the whole registry.
constexpr ChunkHandler kChunkRows[] = {
    {.tag = "EXTN", .load = LoadChunk, .prepare = PrepareChunk, .free = Extension_Free}};

}  // namespace

// --- objects ------------------------------------------------------------------

CExtensionConstant::~CExtensionConstant() {
  MM_Free(name);
  MM_Free(value);
}

CExtensionFunction::~CExtensionFunction() {
  MM_Free(name);
  MM_Free(external_name);
  MM_Free(spare_text);
}

void CExtensionFunction::SetName(const char* text) { Replace(&name, text); }
void CExtensionFunction::SetExternalName(const char* text) { Replace(&external_name, text); }

void CExtensionFunction::SetArgumentType(int32_t index, int32_t type) {
  if (index >= 0 && index < EXTENSION_MAX_ARGUMENT_TYPES) argument_types[index] = type;
}

int32_t CExtensionFunction::GetArgumentType(int32_t index) const {
  return index >= 0 && index < EXTENSION_MAX_ARGUMENT_TYPES ? argument_types[index] : 2;
}

CExtensionFile::~CExtensionFile() {
  // Shrinking to 0 deletes every function and constant object and frees both arrays.
  SetFunctionCount(0);
  SetConstantCount(0);
  MM_Free(file_name);
  MM_Free(init_name);
  MM_Free(final_name);
}

void CExtensionFile::SetFileName(const char* text) { Replace(&file_name, text); }
void CExtensionFile::SetInitName(const char* text) { Replace(&init_name, text); }
void CExtensionFile::SetFinalName(const char* text) { Replace(&final_name, text); }

void CExtensionFile::SetFunctionCount(int32_t n) {
  ResizeObjects(&functions, &function_capacity, &function_count, n);
}

void CExtensionFile::SetConstantCount(int32_t n) {
  ResizeObjects(&constants, &constant_capacity, &constant_count, n);
}

// Clear runs here so the folder text is never null after construction.
CExtensionPackage::CExtensionPackage() { Clear(); }

CExtensionPackage::~CExtensionPackage() {
  SetFileCount(0);
  MM_Free(second_text);
  MM_Free(folder);
  MM_Free(third_text);
}

void CExtensionPackage::SetFolder(const char* text) { Replace(&folder, text); }
void CExtensionPackage::SetSecondText(const char* text) { Replace(&second_text, text); }
void CExtensionPackage::SetThirdText(const char* text) { Replace(&third_text, text); }

void CExtensionPackage::SetFileCount(int32_t n) {
  ResizeObjects(&files, &file_capacity, &file_count, n);
}

void CExtensionPackage::Clear() {
  Replace(&second_text, nullptr);
  Replace(&third_text, nullptr);
  char temp[32];
  // The number comes from Random_Int(999), so two packages may get the same temporary folder text.
  std::snprintf(temp, sizeof temp, "temp%u", Random_Int(999));
  Replace(&folder, temp);
  SetFileCount(0);
}

// Every file slot holds an object, because ResizeObjects fills new slots, so the files need no
// null check.
CExtensionFunction* CExtensionPackage::FindFunction(const char* name) const {
  if (name == nullptr) return nullptr;
  for (int32_t j = 0; j < file_count; ++j) {
    const CExtensionFile* file = files[j];
    for (int32_t m = 0; m < file->function_count; ++m) {
      CExtensionFunction* f = file->functions[m];
      if (f->name != nullptr && std::strcmp(f->name, name) == 0) return f;
    }
  }
  return nullptr;
}

// --- registry -----------------------------------------------------------------

bool Extension_Load(const DataImage& image, uint64_t body, uint64_t length) {
  // Clearing first means a failed load leaves an empty registry and never a mix of old and new
  // packages.
  Extension_Free();
  Reader r{image};
  const int32_t count = r.I32(body);
  // The offset table must fit both the chunk length and the image: a length of 12 allows at most 2
  // package offsets, so a count of 3 is refused.
  if (!r.ok || length < 4 || count < 0 || uint64_t(count) > (length - 4) / 4 ||
      !r.CountFits(body + 4, count)) {
    return Refuse("the package count does not fit the chunk");
  }
  // The count is set before the packages are read so that Extension_Free on failure deletes the
  // packages already built.
  g_package_count = count;
  if (count > 0) {
    g_packages = static_cast<CExtensionPackage**>(MM_Alloc(uint64_t(count) * sizeof(void*)));
    // Null slots let a failed load delete only the packages it created.
    for (int32_t k = 0; k < count; ++k) g_packages[k] = nullptr;
  }
  bool ok = true;
  // Reading stops at the first faulty package.
  for (int32_t k = 0; ok && k < count; ++k) {
    const uint32_t offset = r.U32(body + 4 + 4 * uint64_t(k));
    if (offset == 0) continue;
    g_packages[k] = new CExtensionPackage();
    ok = ReadPackage(r, offset, g_packages[k]);
  }
  Code_Function_NamesChanged();
  // Failure also runs Code_Function_NamesChanged a second time, through Extension_Free.
  if (!ok) Extension_Free();
  return ok;
}

bool Extension_Prepare() {
  for (int32_t k = 0; k < g_package_count; ++k) {
    CExtensionPackage* package = g_packages[k];
    if (package == nullptr) continue;
    // Dropped before its constants are defined and before ids are gathered, so its function ids do
    // not widen the tables.
    if (package->folder != nullptr && std::strcmp(package->folder, kMakerFolder) == 0) {
      delete package;
      g_packages[k] = nullptr;
      continue;
    }
    for (int32_t j = 0; j < package->file_count; ++j) {
      const CExtensionFile* file = package->files[j];
      for (int32_t c = 0; c < file->constant_count; ++c) {
        if (file->constants[c]->name != nullptr) Code_Constant_Define(file->constants[c]->name);
      }
    }
  }
  // Discards tables from any earlier preparation, so calling Prepare again rebuilds them from the
  // current packages.
  FreeTables();
  for (int32_t k = 0; k < g_package_count; ++k) {
    const CExtensionPackage* package = g_packages[k];
    if (package == nullptr) continue;
    for (int32_t j = 0; j < package->file_count; ++j) {
      const CExtensionFile* file = package->files[j];
      for (int32_t m = 0; m < file->function_count; ++m) {
        // Negative ids never raise the maximum; load caps ids at 65535, so the tables hold at most
        // 65536 entries.
        if (file->functions[m]->id > g_highest_id) g_highest_id = file->functions[m]->id;
      }
    }
  }
  const uint64_t entries = uint64_t(g_highest_id) + 1;
  g_dll_rows = static_cast<int32_t*>(MM_Alloc(entries * sizeof(int32_t)));
  g_kinds = static_cast<int32_t*>(MM_Alloc(entries * sizeof(int32_t)));
  // Slot i covers id i; every slot starts unclaimed.
  for (uint64_t i = 0; i < entries; ++i) g_dll_rows[i] = g_kinds[i] = -1;
  for (int32_t k = 0; k < g_package_count; ++k) {
    CExtensionPackage* package = g_packages[k];
    if (package == nullptr) continue;
    for (int32_t j = 0; j < package->file_count; ++j) {
      const CExtensionFile* file = package->files[j];
      for (int32_t m = 0; m < file->function_count; ++m) {
        CExtensionFunction* f = file->functions[m];
        f->package = package;
        // A negative id names no table entry; the function cannot be called.
        if (f->id < 0) continue;
        // All 17 slots start at 0, so the slot after the last argument stays 0.
        int32_t flags[DLL_ARGUMENT_SLOTS] = {};
        for (int32_t i = 0; i < EXTENSION_MAX_ARGUMENT_TYPES; ++i) {
          // Type 1 becomes a text flag; any other type, including the default 2, becomes a real
          // flag.
          flags[i] = f->GetArgumentType(i) == 1 ? 1 : 0;
        }
        // Kind 12 passes convention 0 and every other kind passes 1. A return type of 1 asks for a
        // text result. A failed definition still stores its -1 row.
        g_dll_rows[f->id] = DLL_Define(file->file_name, f->external_name, f->kind == 12 ? 0 : 1,
                                       f->argument_count, flags, f->return_type == 1 ? 1 : 0);
        // When two functions share an id, the one walked later overwrites the earlier row.
        g_kinds[f->id] = 0;
      }
    }
  }
  Code_Function_NamesChanged();
  return true;
}

bool Extension_RunInitFunctions() {
  return RunFunctions([](const CExtensionFile* f) -> const char* { return f->init_name; },
                      "Could not locate initialization function %s");
}

bool Extension_RunFinalFunctions() {
  return RunFunctions([](const CExtensionFile* f) -> const char* { return f->final_name; },
                      "Could not locate finalization function %s");
}

// Searches packages in slot order; before preparation the maker's package is still searched. A
// negative id can be returned and is then refused by Extension_CallFunction.
int32_t Extension_FindFunction(const char* name) {
  if (name == nullptr) return -1;
  for (int32_t k = 0; k < g_package_count; ++k) {
    if (g_packages[k] == nullptr) continue;
    if (const CExtensionFunction* f = g_packages[k]->FindFunction(name)) return f->id;
  }
  return -1;
}

bool Extension_CallFunction(int32_t index, int32_t argc, RValue* args, RValue* result) {
  // A null g_kinds means the registry was freed or never prepared.
  if (g_kinds == nullptr || index < 0 || index > g_highest_id || g_kinds[index] != 0) return false;
  // True once the id is defined, whatever the external call itself did with result.
  DLL_Call(g_dll_rows[index], argc, args, result);
  return true;
}

void Extension_Free() {
  // Packages go before the tables; both are null or empty afterwards.
  FreePackages();
  FreeTables();
  Code_Function_NamesChanged();
}

int32_t Extension_PackageCount() { return g_package_count; }

const CExtensionPackage* Extension_Package(int32_t index) {
  return index >= 0 && index < g_package_count ? g_packages[index] : nullptr;
}

int32_t Extension_HighestId() { return g_highest_id; }

int32_t Extension_DLLRow(int32_t id) {
  // The -2 also covers the state before preparation and after Extension_Free.
  if (g_dll_rows == nullptr || id < 0 || id > g_highest_id) return -2;
  return g_dll_rows[id];
}

void Extension_InstallServices() {
  // The services and walks are filled in before the chunk reader is registered, and the names hook
  // runs last.
  g_ExtensionServices = {Extension_FindFunction, Extension_CallFunction};
  ChunkHandlers_Register(kChunkRows);
  g_GameExtensionWalks = {Extension_RunInitFunctions, Extension_RunFinalFunctions};
  Code_Function_NamesChanged();
}
