// The compiled game's access to the runner.
#include "game/vsl.h"

#include <cstring>

#include "game/code_rows.h"
#include "game/compiled_code.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/value_compare.h"
#include "runner/core/foundation/value_ops.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/debug_output.h"
#include "runner/core/script/method.h"
#include "runner/core/script/variable_access.h"
#include "runner/core/script/variable_struct.h"

namespace vsl {
namespace {

// The shared undefined value that Arg hands out by reference past the argument count; callers read
// it and never release it.
const RValue kUndefined = Undefined();

// The row is checked against the builtin count before any call, so a row that is out of range,
// such as the -1 a NamedBuiltin holds before a lookup finds it, reports a runtime error by name
// and leaves result undefined, its old content released.
RValue& CallRow(int32_t row, const char* name, CInstance* self, CInstance* other,
                RValue& result, int32_t argc, RValue** args) {
  if (row < 0 || row >= g_BuiltinFunctionCount) {
    VM_ReportError("%s is not a builtin function", name);
    RValue_Free(&result);
    RValue_SetUndefined(&result);
    return result;
  }
  return VM_CallBuiltin(self, other, result, argc, row, args);
}

// The list's own array of pointers is the argument list: the call reads
// through it and writes through none of them.
RValue& CallRow(int32_t row, const char* name, CInstance* self, CInstance* other,
                RValue& result, std::initializer_list<const RValue*> args) {
  return CallRow(row, name, self, other, result, int32_t(args.size()),
                 const_cast<RValue**>(args.begin()));
}

// The object variable_struct_get and _set act on for an object target; other
// targets they resolve themselves.
KKObjectBase* Holder(const RValue& target) {
  // Only an object value yields a holder; any other kind gives null, which sends the caller to the
  // builtin by name.
  return RValue_Kind(&target) == KIND_OBJECT ? target.obj : nullptr;
}

// variable_struct_set, or _set_post with the old value dropped.
void Store(GameFunction builtin, CInstance* self, CInstance* other, const RValue& target,
           Member member, const RValue& value) {
  // A record id of 0 or more is the id the name resolved to at link. _set_post gets a slot for the
  // old value, which the guard then drops, while plain _set gets none; without a holder or id, the
  // builtin is called with the name as text.
  const VSLVariableRecord& record = g_variable_records[member.record];
  ValueGuard ignored;
  if (KKObjectBase* object = Holder(target); object != nullptr && record.id >= 0) {
    VariableStruct_Set(object, record.id, &value,
                       builtin == kFn_variable_struct_set_post ? &ignored.value : nullptr);
    return;
  }
  Text key(record.name);
  Call(builtin, self, other, ignored.value, {&target, &key.value, &value});
}

}  // namespace

const RValue& Arg(int32_t argc, RValue** args, int32_t i) {
  // Past the count, or with a null list or entry, the shared undefined value comes back: with argc
  // 2, index 3 reads as undefined.
  return i < argc && args != nullptr && args[i] != nullptr ? *args[i] : kUndefined;
}

KKObjectBase* Global() { return g_JSGlobalObject; }

void Read(KKObjectBase* object, int32_t id, RValue* out) {
  RValue_Copy(out, object->GetMemberSlot(id));
}

void Write(KKObjectBase* object, int32_t id, const RValue& value) {
  RValue* slot = object->GetMemberSlotForWrite(id);
  // The copy into the slot runs with the object pushed on the collector's owner stack, and the
  // single push is popped at once so the stack stays balanced.
  GCOwner_Push(object);
  RValue_Copy(slot, &value);
  GCOwner_Pop(1);
}

void ReadBuiltin(CInstance* self, GameNamedVariable variable, int32_t index, RValue* out) {
  // Out is released and set undefined before the direct read fills it.
  RValue_Free(out);
  RValue_SetUndefined(out);
  Variable_GetValueDirect(Obj(self), g_variable_records[variable].id, index, out, false, false);
}

void WriteBuiltin(CInstance* self, GameNamedVariable variable, int32_t index,
                  const RValue& value) {
  Variable_SetValueDirect(Obj(self), g_variable_records[variable].id, index, &value);
}

RValue& Call(GameFunction function, CInstance* self, CInstance* other, RValue& result,
             std::initializer_list<const RValue*> args) {
  // The record's index is the builtin row resolved at link; its name is used only in the error
  // message.
  const VSLFunctionRecord& record = g_function_records[function];
  return CallRow(record.index, record.name, self, other, result, args);
}

RValue& Call(GameFunction function, CInstance* self, CInstance* other, RValue& result,
             int32_t argc, RValue** args) {
  const VSLFunctionRecord& record = g_function_records[function];
  return CallRow(record.index, record.name, self, other, result, argc, args);
}

RValue& CallNamed(NamedBuiltin& builtin, CInstance* self, CInstance* other, RValue& result,
                  std::initializer_list<const RValue*> args) {
  const uint32_t epoch = Code_Function_NamesEpoch();
  // The row found is cached along with the tables' epoch, so a lookup runs again only once the
  // function tables change.
  if (builtin.epoch != epoch) {
    Code_Function_Find(builtin.name, &builtin.row);
    builtin.epoch = epoch;
  }
  return CallRow(builtin.row, builtin.name, self, other, result, args);
}

void StructGet(CInstance* self, CInstance* other, const RValue& target, Member member,
               RValue* out) {
  const VSLVariableRecord& record = g_variable_records[member.record];
  if (KKObjectBase* object = Holder(target); object != nullptr && record.id >= 0) {
    // Out's old content is released before the fast path writes into it.
    RValue_Free(out);
    VariableStruct_Get(object, record.id, out);
    return;
  }
  StructGet(self, other, target, record.name, out);
}

void StructSet(CInstance* self, CInstance* other, const RValue& target, Member member,
               const RValue& value) {
  Store(kFn_variable_struct_set, self, other, target, member, value);
}

void StructIncrement(CInstance* self, CInstance* other, const RValue& target, Member member) {
  ValueGuard old;
  // Reads the member, adds the integer 1 to it and stores the sum through _set_post, so a member
  // holding 4 ends at 5.
  StructGet(self, other, target, member, &old.value);
  ValueGuard raised;
  RValue_Add_VI(&raised.value, &old.value, 1);
  Store(kFn_variable_struct_set_post, self, other, target, member, raised.value);
}

void StructGet(CInstance* self, CInstance* other, const RValue& target, const char* name,
               RValue* out) {
  Text key(name);
  Call(kFn_variable_struct_get, self, other, *out, {&target, &key.value});
}

void StructSet(CInstance* self, CInstance* other, const RValue& target, const char* name,
               const RValue& value) {
  Text key(name);
  ValueGuard ignored;
  Call(kFn_variable_struct_set, self, other, ignored.value, {&target, &key.value, &value});
}

const char* NameOf(Member member) { return g_variable_records[member.record].name; }

bool IsUndefined(const RValue& value) {
  const uint32_t kind = RValue_Kind(&value);
  // Both undefined and unset count as undefined, so IsTrue treats each of them as false.
  return kind == KIND_UNDEFINED || kind == KIND_UNSET;
}

bool IsTrue(const RValue& value) {
  if (IsUndefined(value)) return false;
  // Only numbers above the 0.5 threshold are true: 0.5 is false, 0.6 is true and any negative
  // value is false.
  return RValue_ToReal(&value) > 0.5;
}

bool Equals(const RValue& value, int32_t n) { return RValue_EqualsInt(&value, n); }

bool CaseEquals(const RValue& value, const char* label) {
  // Two texts compare by their bytes (a missing text as the empty one), so a
  // text value needs no text made of the label.
  if (RValue_Kind(&value) == KIND_STRING) {
    const char* text = value.str != nullptr ? value.str->text : nullptr;
    return text != nullptr ? std::strcmp(text, label) == 0 : label[0] == '\0';
  }
  // Values that are not strings compare through RValue_Compare with the runner's epsilon against a
  // string made from the label.
  Text text(label);
  return RValue_Compare(&value, &text.value, g_MathEpsilon, false) == 0;
}

void Debug(const char* text) {
  Text value(text);
  Debug_ShowMessageValue(&value.value);
}

ConstructorScope::ConstructorScope(CInstance* self, int32_t row)
    : self_(Obj(self)), saved_(nullptr) {
  // The class name is set before the prototype changes. The saved prototype falls back to the
  // static struct when self has none, so RestorePrototype never sets a null prototype.
  KKObjectBase::SetClassNameOnce(self_, kGameCodeRowNames[row]);
  KKObjectBase* statics = StaticOf(row);
  saved_ = self_->GetPrototype() != nullptr ? self_->GetPrototype() : statics;
  self_->SetPrototype(statics);
}

// The row record's index names the script whose static struct this returns.
KKObjectBase* StaticOf(int32_t row) { return Script_GetStaticObject(g_row_records[row].index); }

// The class declares no destructor, so the entry prototype comes back only through this call.
void ConstructorScope::RestorePrototype() { self_->SetPrototype(saved_); }

}  // namespace vsl
