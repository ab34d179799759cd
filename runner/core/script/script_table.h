// The script table: one CScript per script of the game, addressed by index
// or by script id (index + 100000), loaded from the data file's script
// chunk, bound to its code at game preparation and run by index.
#pragma once

#include <cstdint>

#include "runner/core/foundation/function_types.h"

struct DataImage;
struct RValue;
class CCode;
class CInstance;
class KKObjectBase;
// A row {name, native function, link record} of the compiled-code name table.
struct CompiledCodeRow;

constexpr int32_t SCRIPT_ID_BASE = 100000;

class CScript {
 public:
  explicit CScript(const char* name) : name(name) {}
  virtual ~CScript();
  CScript(const CScript&) = delete;
  CScript& operator=(const CScript&) = delete;

  // Reads the 8-byte script record at offset: name offset, then the code
  // entry number (or, for a bytecode build without a CODE chunk, the offset
  // of the source text). False when an offset points outside the image.
  bool LoadFromChunk(const DataImage& image, uint64_t record_offset);
  // Binds the script to its code: compiled mode takes the name-table row of
  // the code index, bytecode mode makes a code object for it. False when
  // the row does not exist or there is no CODE chunk.
  bool Compile();
  CCode* GetCode() const { return code; }

  CCode* code = nullptr;                            // bytecode mode
  const CompiledCodeRow* compiled_entry = nullptr;  // compiled mode
  KKObjectBase* static_object = nullptr;            // made on first use
  int32_t code_index = 0;                           // bit 31: constructor
  char* source_text = nullptr;  // own copy; only without a CODE chunk in a bytecode build
  const char* name;             // points into the data image
};

// Deletes any previous table (logging that it did), count 0.
void Script_Init();
// Builds the table from the script chunk of size bytes at offset in the
// image, replacing any previous table. A malformed chunk is reported and
// leaves the table empty (false).
bool Script_Load(const DataImage& image, uint64_t offset, uint64_t size);
// Frees the table and the global-script code objects.
void Script_Free();
void Script_Shutdown();
// At game preparation: binds every script to its code (the first failure is
// reported as a compilation error and gives false), then runs the
// global-script initialisers and, with the object runtime, the top-level
// bodies of bytecode scripts, with the global object as self and other.
bool Script_Prepare();
// Runs script index (or id) with argc values of args (null: none) as its
// arguments; false for no such script, or one not bound to code. Compiled
// scripts get pointers to the values; bytecode scripts leave them released.
bool Script_Perform(int32_t index, CInstance* self, CInstance* other, int32_t argc,
                    RValue* result, RValue* args);

// Null outside 0 .. count - 1.
CScript* Script_Get(int32_t index);
// Index or script id; true when it names a script.
bool Script_Exists(int32_t index);
int32_t Script_Count();
// The first script bound to that compiled function, or null.
CScript* Script_FindByCode(CompiledScriptFunction function);
// The first script whose code object is code entry `entry`, or null.
CScript* Script_FindByCodeIndex(int32_t entry);
// Index of the last script with exactly that name, or -1.
int32_t Script_Find(const char* name);
// Script id of the last script named "vsl_Script_" + name or name, or -1.
int32_t Script_FindPrefixed(const char* name);
// The stored name, or "<undefined>".
const char* Script_GetRawName(int32_t index);
// Index or script id: the stored name without its "vsl_Script_" prefix, or
// "<undefined>".
const char* Script_GetName(int32_t index);
