// The script table: loading from the script chunk, binding scripts to their
// code, the global-script initialisers, running a script, and the lookups
// by index, id, name and code.
#include <cstdio>
#include <cstring>

#include "runner/base/console.h"
#include "runner/base/data_image.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/code_chunk.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/code_object.h"
#include "runner/core/script/compiled_link.h"
#include "runner/core/script/method.h"
#include "runner/core/script/script_table.h"
#include "runner/core/script/vm_arguments.h"
#include "runner/core/structs/argument_pointers.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_globals.h"

namespace {

constexpr const char* kScriptPrefix = "vsl_Script_";
// Must equal the prefix's character count, since Script_GetName compares and skips exactly this
// many characters.
constexpr size_t kScriptPrefixLength = 11;
// Given as the name of an empty or out-of-range slot.
constexpr const char* kUndefined = "<undefined>";

// Every lookup checks a slot for null before using it.
CScript** g_scripts = nullptr;
char** g_script_names = nullptr;  // own copies, parallel to g_scripts
int32_t g_script_count = 0;

// The code objects of the global-script initialisers, made by Script_Prepare.
CCode** g_global_codes = nullptr;
int32_t g_global_code_count = 0;

// Why the last CScript::Compile failed.
const char* g_compile_fault = "";

// Deletes every script and its name copy, then tells the function-name tables the names changed;
// the global-script codes are left to FreeGlobalScripts.
void ClearTable() {
  for (int32_t i = 0; i < g_script_count; ++i) {
    delete g_scripts[i];
    MM_Free(g_script_names[i]);
  }
  MM_Free(g_scripts);
  MM_Free(g_script_names);
  g_scripts = nullptr;
  g_script_names = nullptr;
  g_script_count = 0;
  Code_Function_NamesChanged();
}

bool RejectChunk(const char* fault) {
  DebugOutputConsole->Output("Script_Load :: bad script chunk: %s\n", fault);
  ClearTable();
  return false;
}

// Accepts either form: 100004 becomes 4, while 4 stays 4.
int32_t PlainIndex(int32_t index) {
  return index >= SCRIPT_ID_BASE ? index - SCRIPT_ID_BASE : index;
}

void FreeGlobalScripts() {
  for (int32_t i = 0; i < g_global_code_count; ++i) delete g_global_codes[i];
  MM_Free(g_global_codes);
  g_global_codes = nullptr;
  g_global_code_count = 0;
}

// Earlier initialiser codes are freed first, so they are not kept twice; each chunk entry then
// runs once, in order, with the global object as self and other, its result discarded while its
// code object is kept.
void RunGlobalScripts() {
  FreeGlobalScripts();
  if (g_GlobChunk.count == 0) return;
  CInstance* global = JS_AsSelf(g_JSGlobalObject);
  g_global_codes = static_cast<CCode**>(MM_Alloc(uint64_t(g_GlobChunk.count) * sizeof(CCode*)));
  g_global_code_count = g_GlobChunk.count;
  for (int32_t i = 0; i < g_global_code_count; ++i) {
    g_global_codes[i] = new CCode(GlobChunk_Entry(i));
    RValue result;
    RValue_SetUndefined(&result);
    Code_ExecuteChecked(global, global, g_global_codes[i], &result);
    RValue_Free(&result);
  }
}

// Top-level script bodies start their code at offset 0.
void RunTopLevelBodies() {
  CInstance* global = JS_AsSelf(g_JSGlobalObject);
  for (int32_t i = 0; i < g_script_count; ++i) {
    CScript* script = g_scripts[i];
    if (script == nullptr || script->code == nullptr || script->code->start_offset != 0) continue;
    RValue result;
    RValue_SetUndefined(&result);
    Script_Perform(i, global, global, 0, &result, nullptr);
    RValue_Free(&result);
  }
}

// Counted as success without running when the code has a compiled entry or empty bytecode. After a
// run the arguments are released here, so the caller's array is consumed.
bool PerformBytecode(CScript* script, CInstance* self, CInstance* other, int32_t argc,
                     RValue* result, RValue* args) {
  CCode* code = script->code;
  if (code->compiled_entry != nullptr || code->bytecode == nullptr || code->bytecode->size == 0) {
    return true;
  }
  CurrentArgsScope current(args, argc);
  bool ran = Code_ExecuteOrErrorText(self, other, code, result);
  for (int32_t i = 0; i < argc; ++i) RValue_Free(&args[i]);
  return ran;
}

// False only when the script has no compiled entry; the arguments go over as a pointer array and,
// unlike the bytecode path, are not released here.
bool PerformCompiled(CScript* script, CInstance* self, CInstance* other, int32_t argc,
                     RValue* result, RValue* args) {
  if (script->compiled_entry == nullptr) return false;
  CurrentArgsScope current(args, argc);
  ArgumentPointers pointers(argc, args);
  script->compiled_entry->function(self, other, *result, argc, pointers.Get());
  return true;
}

}  // namespace

CScript::~CScript() {
  delete code;
  code = nullptr;
  MM_Free(source_text);
  source_text = nullptr;
  // The name is only cleared, not freed: after LoadFromChunk it points at text inside the data
  // image.
  name = nullptr;
}

// A record is two 32-bit words: the name's offset (0 for no name) and a second word that is the
// code index when the game has a code chunk or compiled code, else the offset of the source text.
// All earlier state is dropped before the new values are set.
bool CScript::LoadFromChunk(const DataImage& image, uint64_t record_offset) {
  uint32_t name_offset = 0, second = 0;
  if (!DataImage_ReadU32(image, record_offset, &name_offset) ||
      !DataImage_ReadU32(image, record_offset + 4, &second)) {
    return false;
  }
  const char* text = nullptr;
  if (name_offset != 0 && (text = DataImage_Text(image, name_offset)) == nullptr) return false;

  delete code;
  code = nullptr;
  MM_Free(source_text);
  source_text = nullptr;
  compiled_entry = nullptr;
  static_object = nullptr;
  code_index = 0;
  name = text;
  if (g_GameHeaderFlags.has_code_chunk || g_GameHeaderFlags.compiled_mode) {
    code_index = int32_t(second);
    return true;
  }
  if (second == 0) return true;
  const char* source = DataImage_Text(image, second);
  if (source == nullptr) return false;
  source_text = String_Duplicate(source);
  return true;
}

bool CScript::Compile() {
  if (g_GameHeaderFlags.compiled_mode) {
    // Bit 31 is the constructor mark, so it is masked off: a code index of INT32_MIN + 5 looks up
    // row 5. The fault text is set either way but only read on failure.
    compiled_entry = CompiledCode_GetRow(code_index & INT32_MAX);
    g_compile_fault = "its code entry is not in the compiled-code table";
    return compiled_entry != nullptr;
  }
  if (!g_CodeChunkTables.present) {
    g_compile_fault = "the data file has no code chunk";
    return false;
  }
  delete code;
  // Any earlier code object is replaced by one built for the script's code index.
  code = new CCode(code_index);
  return true;
}

void Script_Init() {
  // Does nothing before a table exists; otherwise reports the count and clears the table.
  if (g_scripts == nullptr) return;
  OutputConsole->Output("Script_Init called with Script_Main_number %d\n", g_script_count);
  ClearTable();
}

bool Script_Load(const DataImage& image, uint64_t offset, uint64_t size) {
  ClearTable();
  uint32_t count = 0;
  if (size < 4 || !DataImage_Contains(image, offset, size) ||
      !DataImage_ReadU32(image, offset, &count)) {
    return RejectChunk("no script count");
  }
  // The count word is followed by one 4-byte record offset per script, so the chunk bounds the
  // count: a 20-byte chunk holds at most 4.
  if (count > (size - 4) / 4 || count > uint32_t(INT32_MAX)) {
    return RejectChunk("script count larger than the chunk");
  }
  g_scripts = static_cast<CScript**>(MM_Alloc(uint64_t(count) * sizeof(CScript*)));
  g_script_names = static_cast<char**>(MM_Alloc(uint64_t(count) * sizeof(char*)));
  g_script_count = int32_t(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t record = 0;
    DataImage_ReadU32(image, offset + 4 + uint64_t(i) * 4, &record);  // inside: count bounded
    // A zero offset leaves the slot empty rather than failing the load.
    if (record == 0) continue;
    auto* script = new CScript("");
    // One bad record rejects the whole chunk, clearing the scripts already loaded.
    if (!script->LoadFromChunk(image, record)) {
      delete script;
      return RejectChunk("script record outside the data file");
    }
    g_scripts[i] = script;
    // A separate copy, kept for the lookups by name.
    g_script_names[i] = String_Duplicate(script->name);
  }
  Code_Function_NamesChanged();
  return true;
}

void Script_Free() {
  OutputConsole->Output("Script_Free called\n");
  ClearTable();
  FreeGlobalScripts();
}

// Order matters: the method prototype exists before any code runs, every script compiles before
// anything runs (the first failure stops with its name and reason), then the initialisers run, and
// the top-level bodies run only under the object runtime.
bool Script_Prepare() {
  Method_GetPrototype();
  for (int32_t i = 0; i < g_script_count; ++i) {
    CScript* script = g_scripts[i];
    if (script != nullptr && !script->Compile()) {
      VM_ReportError("COMPILATION ERROR in Script: %s\n%s", Script_GetRawName(i), g_compile_fault);
      return false;
    }
  }
  RunGlobalScripts();
  if (g_GameHeaderFlags.object_runtime) RunTopLevelBodies();
  return true;
}

bool Script_Perform(int32_t index, CInstance* self, CInstance* other, int32_t argc,
                    RValue* result, RValue* args) {
  // Takes a plain index or a script id. Null arguments or a negative count run with no arguments;
  // a script with a code object always takes the bytecode path.
  CScript* script = Script_Get(PlainIndex(index));
  if (script == nullptr) return false;
  if (args == nullptr || argc < 0) argc = 0;
  if (script->code != nullptr) return PerformBytecode(script, self, other, argc, result, args);
  return PerformCompiled(script, self, other, argc, result, args);
}

void Script_Shutdown() { Script_Free(); }

CScript* Script_Get(int32_t index) {
  return index >= 0 && index < g_script_count ? g_scripts[index] : nullptr;
}

bool Script_Exists(int32_t index) { return Script_Get(PlainIndex(index)) != nullptr; }

int32_t Script_Count() { return g_script_count; }

CScript* Script_FindByCode(CompiledScriptFunction function) {
  for (int32_t i = 0; i < g_script_count; ++i) {
    CScript* script = g_scripts[i];
    if (script != nullptr && script->compiled_entry != nullptr &&
        script->compiled_entry->function == function) {
      return script;
    }
  }
  return nullptr;
}

CScript* Script_FindByCodeIndex(int32_t entry) {
  for (int32_t i = 0; i < g_script_count; ++i) {
    CScript* script = g_scripts[i];
    if (script != nullptr && script->code != nullptr && script->code->index == entry) {
      return script;
    }
  }
  return nullptr;
}

int32_t Script_Find(const char* name) {
  if (name == nullptr) return -1;
  // Searched from the end, so with duplicate names the highest index wins; the result is a plain
  // index.
  for (int32_t i = g_script_count - 1; i >= 0; --i) {
    if (g_scripts[i] != nullptr && g_script_names[i] != nullptr &&
        std::strcmp(g_script_names[i], name) == 0) {
      return i;
    }
  }
  return -1;
}

int32_t Script_FindPrefixed(const char* name) {
  if (name == nullptr) return -1;
  char prefixed[1024];
  // Matches the name either with the prefix added or as stored: "move" finds "vsl_Script_move" or
  // "move". The result is a script id, and names longer than the buffer are cut.
  std::snprintf(prefixed, sizeof(prefixed), "%s%s", kScriptPrefix, name);
  for (int32_t i = g_script_count - 1; i >= 0; --i) {
    const char* stored = g_script_names[i];
    if (stored != nullptr &&
        (std::strcmp(stored, prefixed) == 0 || std::strcmp(stored, name) == 0)) {
      return i + SCRIPT_ID_BASE;
    }
  }
  return -1;
}

const char* Script_GetRawName(int32_t index) {
  // Takes a plain index, not a script id.
  if (Script_Get(index) == nullptr || g_script_names[index] == nullptr) return kUndefined;
  return g_script_names[index];
}

const char* Script_GetName(int32_t index) {
  const char* name = Script_GetRawName(PlainIndex(index));
  // The prefix is stripped: "vsl_Script_move" reads as "move"; ids and plain indices both work
  // here.
  if (std::strncmp(name, kScriptPrefix, kScriptPrefixLength) == 0) name += kScriptPrefixLength;
  return name;
}
