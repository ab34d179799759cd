// Code objects: one runnable piece of game code (a script body, event code,
// creation code, a global-script initialiser) bound either to a compiled
// entry of the game's name table or to a bytecode buffer of the data file,
// and Code_Execute, the one call through which the runtime runs them.
#pragma once

#include <cstdint>

#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/vm.h"

class CInstance;
class KKObjectBase;
struct CompiledCodeRow;

// A block of bytecode inside the data file (not owned), and its prepared
// form: one handler per instruction and a map from code offset / 4 to the
// instruction's number. Buffers of the same code share one prepared form.
struct VMBuffer {
  VMBuffer(int32_t size, int32_t locals_count, int32_t argument_word, const uint8_t* code)
      : size(size), locals_count(locals_count), argument_word(argument_word), code(code) {}
  virtual ~VMBuffer();
  VMBuffer(const VMBuffer&) = delete;
  VMBuffer& operator=(const VMBuffer&) = delete;

  // Builds the prepared form, or takes the one another buffer of the same
  // code built; nothing when already prepared.
  void Prepare();
  // Lets go of the prepared form; it is freed once no buffer uses it.
  void FreePrepared();

  int32_t size;  // bytes of code
  int32_t locals_count;
  int32_t argument_word;
  const uint8_t* code;
  // Instruction count + 1 entries (the last one reports running past the
  // code); -1 in the map: no instruction starts there.
  VMHandler* prepared_handlers = nullptr;
  int32_t* offset_map = nullptr;
  // What the prepared loop runs for each instruction (vm_fast_ops.h), as
  // many entries as handlers.
  VMPreparedOp* prepared_ops = nullptr;
  // Set by Prepare when the code is no whole sequence of instructions (its
  // length is no whole number of words, or its last operand is cut short):
  // why it is refused. The prepared form covers its whole instructions.
  const char* fault = nullptr;
};

constexpr int32_t CODE_KIND_RUNNABLE = 1;
constexpr int32_t CODE_KIND_CONSTANT = 3;
// Bit 31 of a code entry number and of the flags: a constructor.
constexpr uint32_t CODE_FLAG_CONSTRUCTOR = 0x80000000u;
// The three flag bits of a code entry.
constexpr uint32_t CODE_FLAG_READS_ARGUMENTS = 0x1;
constexpr uint32_t CODE_FLAG_KEEPS_LOCALS = 0x2;
constexpr uint32_t CODE_FLAG_NO_LOCALS = 0x4;

class CCode {
 public:
  // Entry number n (bit 31: constructor): in compiled mode row n of the
  // name table, else CODE entry n; an entry outside either, or a malformed
  // one (reported), gives code without a body, which runs nothing. Pushed at
  // the head of the code list.
  explicit CCode(int32_t entry);
  // Code over bytecode outside the game's tables (what a debugger sends to
  // evaluate): no entry, not in the code list; owns the buffer.
  CCode(const char* code_name, VMBuffer* code_bytes);
  virtual ~CCode();
  CCode(const CCode&) = delete;
  CCode& operator=(const CCode&) = delete;

  // The code's static struct, made on first use.
  KKObjectBase* GetStaticObject();

  CCode* next = nullptr;
  int32_t kind = CODE_KIND_RUNNABLE;
  // No debug file is read by this runner: both texts stay empty.
  const char* source_text = "";
  RValue constant_value;  // the result of constant code
  VMBuffer* bytecode = nullptr;
  VMBuffer* debug_info = nullptr;
  const char* interpreter_source = "";
  const char* name = nullptr;  // inside the data image or the name table
  int32_t index = 0;           // entry number without bit 31
  const CompiledCodeRow* compiled_entry = nullptr;
  int32_t start_offset = 0;  // first instruction inside a shared block
  int32_t locals_count = 0;
  int32_t argument_count = 0;
  uint32_t flags = 0;
  KKObjectBase* static_object = nullptr;
};

// The code list: every live code object, newest first.
extern CCode* g_CodeList;
extern int32_t g_CodeListCount;

// Appends a new code object for entry n (or null: n = -1, or neither a
// CODE chunk nor compiled mode) to the code array; gives its index.
int32_t Code_Add(int32_t entry);
// Null outside 0 .. count - 1.
CCode* Code_GetByIndex(int32_t index);
// Deletes the code array's objects and frees the array (game data freed).
void Code_Free();
// The number of code entries: the name table's rows in compiled mode, else
// the CODE chunk's entries.
int32_t Code_EntryCount();

// "-oldexec" turns execution off: every Code_Execute then succeeds at once.
void Code_SetExecutionEnabled(bool enabled);
bool Code_IsExecutionEnabled();

// Runs the code: a compiled entry gets (self, other, result, no arguments);
// bytecode runs in the interpreter with the current arguments; constant
// code copies its value into result. True.
bool Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result);
// The entries of event dispatch and script calls; both run Code_Execute.
bool Code_ExecuteChecked(CInstance* self, CInstance* other, CCode* code, RValue* result);
bool Code_ExecuteOrErrorText(CInstance* self, CInstance* other, CCode* code, RValue* result);
