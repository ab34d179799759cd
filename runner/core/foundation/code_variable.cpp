// Variable names: the global- and instance-name lists, the name-to-id map,
// the legacy name list of old data files, and the code-locals table.
#include "runner/core/foundation/code_variable.h"

#include <algorithm>
#include <cstring>

#include "runner/base/carray.h"
#include "runner/base/console.h"
#include "runner/base/data_image.h"
#include "runner/base/memory_manager.h"
#include "runner/base/name_index_map.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/variable_builtin.h"
#include "runner/core/foundation/vm_running.h"

// Keeps the names behind variable ids: an instance-name list indexed by record index, a
// global-name list, a name-to-id map whose keys are separate copies, a growing legacy list used
// for older bytecode formats, and a table of local names per code entry. Code_Variable_Init builds
// the lists and the map. Define and FindOrAdd fill the list and the map together, while the
// lookups read them, choosing legacy or mapped storage by the header's bytecode format. LoadLocals
// parses the locals table from the data image and swaps it in only when the whole table checks
// out.
int32_t g_InstanceVariableCount = 0;
int32_t g_LocalVariableCount = 0;
int32_t g_GlobalVariableCount = 0;

namespace {

using NameList = cARRAY_CLASS<char>;

constexpr int32_t kNameMapCapacity = 128;
// Data files from this bytecode format on use the name map and lists;
// older ones the legacy list.
constexpr int32_t kMappedNamesFormat = 15;
constexpr const char* kUnknownVariable = "<unknown variable>";

NameList* g_global_names = nullptr;
NameList* g_instance_names = nullptr;
// The capacity given to Init, which bounds the record indices Define accepts.
int32_t g_instance_capacity = 0;
NameIndexMap g_name_map;
// The map does not own its keys: these are its copies of the names, kept
// apart from the list entries, which a later record may replace.
NameList* g_map_keys = nullptr;
// The map's key of the name registered at VARIABLE_INDEX_ARGUMENTS, or null.
const char* g_arguments_name = nullptr;

char** g_legacy_names = nullptr;
int32_t g_legacy_count = 0;

CodeLocals* g_locals = nullptr;
int32_t g_locals_count = 0;

// Leaves the pointer null so Init can be called again.
void DeleteList(NameList*& list) {
  if (list == nullptr) return;
  list->SetLength(0);
  delete list;
  list = nullptr;
}

void EnsureLists() {
  // Creates empty lists and map when Define or FindOrAdd runs before Init.
  if (g_instance_names == nullptr) Code_Variable_Init(0, 0);
}

const char* MapName(const char* name, int32_t id) {
  // Each registration makes a new key copy, so a name mapped twice leaves two copies in the key
  // list.
  char* key = String_Duplicate(name);
  g_map_keys->Add(key);
  g_name_map.Insert(key, id);
  return key;
}

// Entry index of the instance-name list := a copy of the name.
void StoreInstanceName(int32_t index, const char* name) {
  // Grows the list to reach the index; a name already at that entry is freed and replaced, while
  // its map key stays.
  if (index >= g_instance_names->Length()) g_instance_names->SetLength(index + 1);
  MM_Free(g_instance_names->Get(index));
  g_instance_names->Set(index, String_Duplicate(name));
}

// Records index instance-variable names; the index comes from the data file
// and must lie inside the capacity the loader announced.
bool RecordIndexFits(const char* name, int32_t kind, int32_t index, int32_t id_base) {
  // The last test keeps id_base + index from overflowing int32.
  if (index >= 0 && index < g_instance_capacity && index <= INT32_MAX - id_base) return true;
  DebugOutputConsole->Output(
      "Code_Variable_Define :: variable '%s' (kind %d) has index %d outside 0..%d\n", name, kind,
      index, g_instance_capacity - 1);
  return false;
}

void FreeLocals(CodeLocals* records, int32_t count) {
  if (records == nullptr) return;
  for (int32_t r = 0; r < count; ++r) {
    // Each record owns its local names, the array holding them and its code name.
    for (int32_t i = 0; i < records[r].count; ++i) MM_Free(records[r].names[i]);
    MM_Free(records[r].names);
    MM_Free(records[r].name);
  }
  MM_Free(records);
}

// A name offset of the table: 0 names nothing; any other must point at a
// terminated text inside the image.
bool CopyTableName(const DataImage& image, uint32_t offset, char** out) {
  *out = nullptr;
  if (offset == 0) return true;
  const char* text = DataImage_Text(image, offset);
  if (text == nullptr) return false;
  *out = String_Duplicate(text);
  return true;
}

// Frees the first count records built so far and fails; the current table is untouched.
bool RejectLocals(const char* fault, CodeLocals* records, int32_t count) {
  DebugOutputConsole->Output("Code_Variable_LoadLocals :: bad code-locals table: %s\n", fault);
  FreeLocals(records, count);
  return false;
}

}  // namespace

void Code_Variable_Init(int32_t global_capacity, int32_t instance_capacity) {
  DeleteList(g_global_names);
  DeleteList(g_instance_names);
  DeleteList(g_map_keys);
  // Negative capacities are treated as zero.
  global_capacity = std::max(global_capacity, 0);
  instance_capacity = std::max(instance_capacity, 0);
  g_global_names = new NameList(global_capacity);
  g_instance_names = new NameList(instance_capacity);
  g_instance_capacity = instance_capacity;
  g_map_keys = new NameList(kNameMapCapacity);
  g_arguments_name = nullptr;
  g_name_map.Init(kNameMapCapacity);
}

int32_t Code_Variable_Define(const char* name, int32_t kind, int32_t index) {
  if (name == nullptr) {
    DebugOutputConsole->Output("Code_Variable_Define :: variable record without name (kind %d)\n",
                               kind);
    return -1;
  }
  EnsureLists();
  switch (kind) {
    case VARIABLE_KIND_BUILTIN: {
      // Order matters: a global-list hit returns its list index, then an already mapped name its
      // id, then a builtin row; only a name none of these knows is stored at its record index, so
      // index 5 gives id 1000005.
      int32_t id = Code_Variable_FindGlobal(name);
      if (id >= 0) return id;
      id = Code_Variable_FindId(name);
      if (id >= 0) return id;
      id = Variable_BuiltIn_Find(name);
      if (id >= 0) return id;
      if (!RecordIndexFits(name, kind, index, VARIABLE_ID_BUILTIN_NAME_BASE)) return -1;
      StoreInstanceName(index, name);
      MapName(name, VARIABLE_ID_BUILTIN_NAME_BASE + index);
      return VARIABLE_ID_BUILTIN_NAME_BASE + index;
    }
    case VARIABLE_KIND_SELF:
    case VARIABLE_KIND_GLOBAL:
    case VARIABLE_KIND_STATIC:
      // The arguments index is mapped without a list entry, and its key is kept for
      // GetInstanceName because the index lies past every list.
      if (index == VARIABLE_INDEX_ARGUMENTS) {
        g_arguments_name = MapName(name, VARIABLE_ID_INSTANCE_BASE + index);
        return VARIABLE_ID_INSTANCE_BASE + index;
      }
      if (!RecordIndexFits(name, kind, index, VARIABLE_ID_INSTANCE_BASE)) return -1;
      StoreInstanceName(index, name);
      MapName(name, VARIABLE_ID_INSTANCE_BASE + index);
      return VARIABLE_ID_INSTANCE_BASE + index;
    default:
      // Other kinds store no name; the index is only checked so the id cannot overflow.
      if (index < 0 || index > INT32_MAX - VARIABLE_ID_INSTANCE_BASE) {
        DebugOutputConsole->Output(
            "Code_Variable_Define :: variable '%s' (kind %d) has invalid index %d\n", name, kind,
            index);
        return -1;
      }
      return VARIABLE_ID_INSTANCE_BASE + index;
  }
}

int32_t Code_Variable_FindOrAdd(const char* name) {
  if (name == nullptr) return -1;
  int32_t id = Code_Variable_FindId(name);
  if (id >= 0) return id;
  EnsureLists();
  // Add appends, so the new name takes the next entry: with 40 entries it gets id 100040.
  int32_t index = g_instance_names->Add(String_Duplicate(name));
  MapName(name, VARIABLE_ID_INSTANCE_BASE + index);
  return VARIABLE_ID_INSTANCE_BASE + index;
}

int32_t Code_Variable_Find(const char* name) {
  if (name == nullptr) return -1;
  int32_t row = Variable_BuiltIn_Find(name);
  if (row >= 0) return row;
  // A linear search; a missing name is appended with one reallocation, so the first unknown name
  // gets 100000 and the next 100001.
  for (int32_t i = 0; i < g_legacy_count; ++i) {
    if (std::strcmp(g_legacy_names[i], name) == 0) return VARIABLE_ID_INSTANCE_BASE + i;
  }
  g_legacy_names =
      static_cast<char**>(MM_ReAlloc(g_legacy_names, uint64_t(g_legacy_count + 1) * sizeof(char*)));
  g_legacy_names[g_legacy_count] = String_Duplicate(name);
  return VARIABLE_ID_INSTANCE_BASE + g_legacy_count++;
}

int32_t Code_Variable_FindId(const char* name) {
  int32_t id = -1;
  return g_name_map.Find(name, &id) ? id : -1;
}

int32_t Code_Variable_FindMember(const char* name) { return Code_Variable_FindId(name); }

int32_t Code_Variable_FindGlobal(const char* name) {
  if (name == nullptr || g_global_names == nullptr) return -1;
  for (int32_t i = 0; i < g_global_names->Length(); ++i) {
    const char* entry = g_global_names->Get(i);
    if (entry != nullptr && std::strcmp(entry, name) == 0) return i;
  }
  return -1;
}

void Code_Variable_AddGlobalName(const char* name) {
  if (name == nullptr || g_global_names == nullptr) return;
  g_global_names->Add(String_Duplicate(name));
}

int32_t Code_Variable_FindByKind(const char* name, int32_t kind) {
  int32_t id = Variable_BuiltIn_Find(name);
  if (id >= 0) return id;
  // Only kinds 0, 1 and 4 consult the map; the string-table scan runs only for kinds 2 and 4,
  // while the interpreter runs, and when nothing was found yet.
  if (kind == 0 || kind == 1 || kind == 4) id = Code_Variable_FindId(name);
  if (id < 0 && name != nullptr && VM_IsRunning() && (kind == 2 || kind == 4)) {
    // The count is capped so the returned id cannot overflow.
    int32_t count = std::min(g_StringTable.count, INT32_MAX - VARIABLE_ID_INSTANCE_BASE);
    for (int32_t i = 0; i < count; ++i) {
      const char* text = g_StringTable.texts[i];
      if (text != nullptr && std::strcmp(text, name) == 0) return VARIABLE_ID_INSTANCE_BASE + i;
    }
  }
  return id;
}

const char* Code_Variable_GetName(int32_t id) {
  // Builtin-name ids lie above the instance base, so they take this path too.
  if (id >= VARIABLE_ID_INSTANCE_BASE) return Code_Variable_GetInstanceName(id);
  return Variable_BuiltIn_GetName(id);
}

int32_t Code_Variable_InstanceNameCount() {
  // Older formats keep names in the legacy list, so its count is reported instead.
  if (g_GameHeaderFlags.bytecode_format < kMappedNamesFormat) return g_legacy_count;
  return g_instance_names != nullptr ? g_instance_names->Length() : 0;
}

const char* Code_Variable_GetInstanceName(int32_t id) {
  // Subtracting in int64 keeps very negative ids from overflowing.
  int64_t i = int64_t(id) - VARIABLE_ID_INSTANCE_BASE;
  if (i < 0) return kUnknownVariable;
  if (g_GameHeaderFlags.bytecode_format < kMappedNamesFormat) {
    return i < g_legacy_count ? g_legacy_names[i] : kUnknownVariable;
  }
  if (g_instance_names == nullptr) return kUnknownVariable;
  if (i < g_instance_names->Length()) {
    const char* name = g_instance_names->Get(int32_t(i));
    return name != nullptr ? name : kUnknownVariable;
  }
  if (i == VARIABLE_INDEX_ARGUMENTS && g_arguments_name != nullptr) return g_arguments_name;
  // Names of the builtin kind without a row sit at their record index; a
  // later record of another kind may have taken that entry, so the map
  // must still give this id for the name found there.
  if (id >= VARIABLE_ID_BUILTIN_NAME_BASE) {
    // For example, id 1000005 is named by entry 5 only while the map still gives 1000005 for that
    // entry's name.
    const char* name = g_instance_names->Get(id - VARIABLE_ID_BUILTIN_NAME_BASE);
    int32_t mapped = -1;
    if (name != nullptr && g_name_map.Find(name, &mapped) && mapped == id) return name;
  }
  return kUnknownVariable;
}

bool Code_Variable_LoadLocals(const DataImage& image, uint64_t offset, uint64_t size) {
  if (!DataImage_Contains(image, offset, size)) {
    return RejectLocals("the table lies outside the data file", nullptr, 0);
  }
  const DataImage table{image.base + offset, size};
  uint32_t record_count = 0;
  // The table opens with the 32-bit record count, and the records follow it.
  if (!DataImage_ReadU32(table, 0, &record_count)) {
    return RejectLocals("no record count", nullptr, 0);
  }
  // Every record takes at least 8 bytes, which bounds the count before any
  // block is sized by it.
  if (record_count > (size - 4) / 8 || record_count > uint32_t(INT32_MAX)) {
    return RejectLocals("record count larger than the table", nullptr, 0);
  }
  // The count has already passed the bound, at most (100 - 4) / 8 = 12 records for a 100-byte
  // table, before it sizes this block.
  auto* records = static_cast<CodeLocals*>(MM_Alloc(uint64_t(record_count) * sizeof(CodeLocals)));
  uint64_t pos = 4;
  for (uint32_t r = 0; r < record_count; ++r) {
    uint32_t local_count = 0, name_offset = 0;
    // The count bounds the headers only while no locals come between them.
    if (!DataImage_Contains(table, pos, 8)) {
      return RejectLocals("record header past the end of the table", records, int32_t(r));
    }
    // These reads need no check because Contains just covered the 8 header bytes: the local count,
    // then the code name's offset.
    DataImage_ReadU32(table, pos, &local_count);
    DataImage_ReadU32(table, pos + 4, &name_offset);
    pos += 8;
    CodeLocals& record = records[r];
    // Name offsets are resolved against the whole image, not the table.
    if (!CopyTableName(image, name_offset, &record.name)) {
      return RejectLocals("code name offset outside the data file", records, int32_t(r) + 1);
    }
    // Each local takes 8 bytes, so its count is bounded by the table's remaining bytes before the
    // name array is sized.
    if (local_count > (size - pos) / 8 || local_count > uint32_t(INT32_MAX)) {
      return RejectLocals("local count larger than the table", records, int32_t(r) + 1);
    }
    record.names = static_cast<char**>(MM_Alloc(uint64_t(local_count) * sizeof(char*)));
    // Only the second word of each 8-byte local entry, the name offset, is read.
    for (uint32_t i = 0; i < local_count; ++i, pos += 8) {
      uint32_t local_name = 0;
      DataImage_ReadU32(table, pos + 4, &local_name);  // the local's index is not kept
      if (!CopyTableName(image, local_name, &record.names[i])) {
        // Setting the count to the names copied so far lets the cleanup free exactly those.
        record.count = int32_t(i);
        return RejectLocals("local name offset outside the data file", records, int32_t(r) + 1);
      }
    }
    record.count = int32_t(local_count);
  }
  // Only a fully parsed table replaces the current one, which is freed here.
  FreeLocals(g_locals, g_locals_count);
  g_locals = records;
  g_locals_count = int32_t(record_count);
  return true;
}

void Code_Variable_Shutdown() {}

int32_t Code_Variable_LocalsCount() { return g_locals_count; }

const CodeLocals* Code_Variable_GetLocals(int32_t index) {
  // Out-of-range indices, and every index while no table is loaded, give null.
  return index >= 0 && index < g_locals_count ? &g_locals[index] : nullptr;
}
