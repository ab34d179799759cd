// What the compiled game's functions are written with: their arguments,
// members by constant id, builtin variables and builtins through the link
// records, struct members by the ids their names resolved to at link, and
// the truth and equality of values.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "game/link_names.h"
#include "runner/core/foundation/compiled_call.h"
#include "runner/core/foundation/function_types.h"
#include "runner/core/foundation/rvalue.h"

class CInstance;
class KKObjectBase;

namespace vsl {

// Argument i, or the shared undefined value past the count.
const RValue& Arg(int32_t argc, RValue** args, int32_t i);

inline RValue Undefined() {
  RValue v;
  RValue_SetUndefined(&v);
  return v;
}

inline RValue Real(double x) {
  RValue v;
  RValue_SetReal(&v, x);
  return v;
}

// A new string of the text, released with the local.
struct Text : ValueGuard {
  explicit Text(const char* text) { RValue_SetString(&value, text); }
};

inline KKObjectBase* Obj(CInstance* self) { return JS_SelfObject(self); }
KKObjectBase* Global();

// Members by constant id: a copy of the member (its old content in out
// released), and a store under the collector's owner stack.
void Read(KKObjectBase* object, int32_t id, RValue* out);
void Write(KKObjectBase* object, int32_t id, const RValue& value);

// Builtin variables by the id their record resolved to.
void ReadBuiltin(CInstance* self, GameNamedVariable variable, int32_t index, RValue* out);
void WriteBuiltin(CInstance* self, GameNamedVariable variable, int32_t index,
                  const RValue& value);

// A builtin the record list does not name, called by its name. The name is
// looked up at the first call and again only once the function tables have
// changed since, so each call site keeps its own (a static beside it).
struct NamedBuiltin {
  const char* name;
  int32_t row = -1;
  uint32_t epoch = 0;  // the tables' epoch of the lookup; 0: none yet
};

// Builtins by the row their function record resolved to, and named ones by
// the row their name finds; a name without a row is a runtime error.
RValue& Call(GameFunction function, CInstance* self, CInstance* other, RValue& result,
             std::initializer_list<const RValue*> args);
RValue& Call(GameFunction function, CInstance* self, CInstance* other, RValue& result,
             int32_t argc, RValue** args);
RValue& CallNamed(NamedBuiltin& builtin, CInstance* self, CInstance* other, RValue& result,
                  std::initializer_list<const RValue*> args);

// A struct member by its variable record: one of the game's own or one
// resolved by name at load.
struct Member {
  constexpr Member(GameVariable variable) : record(variable - kVar_struct_0) {}
  constexpr Member(GameNamedVariable variable) : record(variable) {}
  int32_t record;
};

// Struct members as variable_struct_get, _set and _set_post find them by
// name, through the id the name resolved to when the code was linked; a
// target that is no object goes to those builtins with the name.
void StructGet(CInstance* self, CInstance* other, const RValue& target, Member member,
               RValue* out);
void StructSet(CInstance* self, CInstance* other, const RValue& target, Member member,
               const RValue& value);
void StructIncrement(CInstance* self, CInstance* other, const RValue& target, Member member);
// The same by a name known only at run time: the builtins look it up.
void StructGet(CInstance* self, CInstance* other, const RValue& target, const char* name,
               RValue* out);
void StructSet(CInstance* self, CInstance* other, const RValue& target, const char* name,
               const RValue& value);
// The member's name, for what compares it as text.
const char* NameOf(Member member);

// A number above 0.5 is true; anything undefined is false.
bool IsTrue(const RValue& value);
bool IsUndefined(const RValue& value);
// Equality with the runner's epsilon; undefined equals nothing.
bool Equals(const RValue& value, int32_t n);
// Text equality of the value with the label, as a switch tests its cases.
bool CaseEquals(const RValue& value, const char* label);

// The text to the debug output, as show_debug_message writes it.
void Debug(const char* text);

// Scripts and constructors: the static struct of the running row.
KKObjectBase* StaticOf(int32_t row);

// A constructor's entry and exit: the class name given once and the static
// struct made self's prototype, and the entry prototype given back.
class ConstructorScope {
 public:
  ConstructorScope(CInstance* self, int32_t row);
  void RestorePrototype();

 private:
  KKObjectBase* self_;
  KKObjectBase* saved_;
};

}  // namespace vsl
