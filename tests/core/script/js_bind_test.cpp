/*
 * Tests the Function prototype setup and the bind builtin on function objects backed by a native
 * routine. Target stores what each call saw in a global record: the resolved self and the numeric
 * arguments. It always returns 42, so a test builds a function on Target, binds or calls it, and
 * then checks that record. The fixture turns on the object runtime and clears the record before
 * each test. Bind calls the bind builtin with the function as self, and LengthOf reads the
 * function's own length property.
 */
#include <string>
#include <vector>

#include "runner/core/foundation/script_ref.h"
#include "runner/core/script/js_builtins.h"
#include "runner/core/script/js_function_prototype.h"
#include "runner/core/structs/js_array_object.h"
#include "runner/core/structs/js_function.h"
#include "tests/core/structs/language_test_support.h"

namespace {

using namespace language_test;

// What the last call of Target saw.
struct Seen {
  // Calls since SetUp last cleared the record.
  int count = 0;
  KKObjectBase* self = nullptr;
  std::vector<double> arguments;
};
// Shared by Target and every test. SetUp replaces it with a fresh Seen, so counts and arguments
// never carry over from one test to the next.
Seen g_seen;

// Native routine behind every function in this file. It reads only the real payload of each
// argument, so tests pass numbers only, and it always writes 42 into result.
void Target(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  ++g_seen.count;
  // JS_SelfObject turns the self handle back into the object, which is how the tests see which
  // this a bound function ran with.
  g_seen.self = JS_SelfObject(self);
  // Cleared first, so the vector holds only the latest call's arguments.
  g_seen.arguments.clear();
  for (int32_t i = 0; i < argc; ++i) g_seen.arguments.push_back(args[i].real);
  RValue_SetReal(&result, 42);
}

class JSBindTest : public LanguageTest {
 protected:
  void SetUp() override {
    LanguageTest::SetUp();
    g_GameHeaderFlags.object_runtime = true;
    g_GameHeaderFlags.bytecode_format = 17;
    // Reset after the base SetUp, so every test starts with a count of zero and an empty argument
    // list.
    g_seen = Seen();
  }

  // args follow the builtin's order: the first is the this to bind, the rest are bound arguments.
  // The function goes in as self, as when script calls f.bind(...).
  static RValue Bind(KKObjectBase* function, std::vector<RValue> args) {
    return Call(JS_Function_Bind, std::move(args), JS_AsSelf(function));
  }

  // Gives -1 when length is missing or not a number. Every expected length here is 0 or more, so
  // that result can never pass as a real length.
  static double LengthOf(KKObjectBase* function) {
    RValue* length = function->FindMemberByName("length");
    return length != nullptr && RValue_Kind(length) == KIND_NUMBER ? length->real : -1;
  }
};

TEST_F(JSBindTest, InitBuildsTheFunctionPrototypeAndConstructor) {
  // Builds g_JSFunctionPrototype and the global Function constructor that the rest of this test
  // inspects.
  JS_InitFunctionPrototype();
  KKObjectBase* prototype = g_JSFunctionPrototype;
  ASSERT_NE(prototype, nullptr);
  EXPECT_TRUE(JS_IsFunctionObject(prototype));
  EXPECT_STREQ(prototype->class_name, "[[Function]]");
  // The prototype ends its own chain: it has no prototype of its own.
  EXPECT_EQ(prototype->prototype, nullptr);
  EXPECT_EQ(LengthOf(prototype), 0);
  RValue result = Real(1);
  // Calling the prototype itself returns 0 and replaces the preset 1 in result with undefined.
  EXPECT_EQ(JS_CallFunction(nullptr, nullptr, &result, prototype, 0, nullptr), 0);
  EXPECT_EQ(RValue_Kind(&result), KIND_UNDEFINED);

  struct Case {
    const char* name;
    BuiltinRoutine function;
    double length;
  } cases[] = {{"toString", JS_Function_ToString, 0},
               {"apply", JS_Function_Apply, 1},
               {"call", JS_Function_Call, 1},
               {"bind", JS_Function_Bind, 1}};
  // Each method must be hidden and run its own builtin. Its class name must be "Function" and it
  // must chain to the prototype. It has no construct callback, so it is not constructible.
  for (const Case& c : cases) {
    RValue method = Own(prototype, c.name);
    ASSERT_EQ(RValue_Kind(&method), KIND_OBJECT) << c.name;
    EXPECT_EQ(method.flags, JS_PROPERTY_HIDDEN);
    auto* f = static_cast<CScriptRef*>(method.obj);
    EXPECT_EQ(ScriptRef_GetBuiltin(f), c.function);
    EXPECT_STREQ(f->class_name, "Function");
    EXPECT_EQ(f->prototype, prototype);
    EXPECT_EQ(ScriptRef_GetConstruct(f), nullptr);
    EXPECT_EQ(LengthOf(f), c.length);
  }

  // Unlike the methods, the global Function member and the prototype's constructor back-link carry
  // no flags.
  RValue constructor = Own(g_JSGlobalObject, "Function");
  ASSERT_EQ(RValue_Kind(&constructor), KIND_OBJECT);
  EXPECT_EQ(constructor.flags, 0u);
  EXPECT_EQ(Own(prototype, "constructor").obj, constructor.obj);
  EXPECT_EQ(Own(prototype, "constructor").flags, 0u);
  // Internal slot 0 of the constructor holds the prototype, hidden. The instanceof check at the
  // end of this test works through it.
  const RValue* slot = JS_GetInternalSlot(constructor.obj, JS_INTERNAL_SLOT_0);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->obj, prototype);
  EXPECT_EQ(slot->flags, JS_PROPERTY_HIDDEN);
  // Functions answer instanceof Function through the prototype.
  KKObjectBase* f = JS_NewNativeFunction(Target, 0, false);
  RValue f_value = ObjectValue(f);
  EXPECT_EQ(JS_HasInstance(constructor.obj, &f_value), 1);
}

TEST_F(JSBindTest, BoundFunctionRunsWithTheBoundThisAndKeepsTheBoundArguments) {
  // Target declares length 3. Binding a this plus two arguments leaves a length of 1.
  CScriptRef* target = JS_NewNativeFunction(Target, 3, false);
  KKObjectBase* bound_this = NewPlain();
  RValue bound = Bind(target, {ObjectValue(bound_this), Real(1), Real(2)});
  ASSERT_EQ(RValue_Kind(&bound), KIND_OBJECT);
  auto* b = static_cast<CScriptRef*>(bound.obj);
  // bind makes a new object that shares Target as its builtin, rather than handing back the
  // target.
  EXPECT_NE(b, target);
  EXPECT_EQ(ScriptRef_GetBuiltin(b), Target);
  EXPECT_EQ(LengthOf(b), 1);
  EXPECT_EQ(b->FindMemberByName("length")->flags, 0u);

  // The bound arguments live in a visible member holding an Array object. Its store has them in
  // order, without the bound this.
  RValue* bound_args = b->FindMemberByName("[[BoundArgs]]");
  ASSERT_NE(bound_args, nullptr);
  EXPECT_EQ(bound_args->flags, 0u);
  RValue is_array = Undefined();
  // IsArray takes the member as its only argument and sets a real 1 for an Array object.
  JS_Array_IsArray(is_array, nullptr, nullptr, 1, bound_args);
  EXPECT_EQ(is_array.real, 1);
  KKObjectBase* store = JS_Array_GetStore(bound_args->obj);
  ASSERT_EQ(store->slot_count, 2);
  EXPECT_EQ(store->slots[0].real, 1);
  EXPECT_EQ(store->slots[1].real, 2);

  // JS_CallFunction applies the bound this, not the bound arguments.
  KKObjectBase* caller = NewPlain();
  RValue result = Undefined();
  RValue args[1] = {Real(9)};
  EXPECT_EQ(JS_CallFunction(JS_AsSelf(caller), nullptr, &result, b, 1, args), 0);
  EXPECT_EQ(g_seen.self, bound_this);
  EXPECT_EQ(g_seen.arguments, (std::vector<double>{9}));
  EXPECT_EQ(result.real, 42);

  // So does apply, whatever this it is given; its list is an Array object.
  RValue list = Undefined();
  // The list is filled through the Array store, so apply gets an Array object rather than a plain
  // array value.
  JS_NewArrayObject(&list, nullptr, nullptr, 0);
  for (int32_t i = 0; i < 3; ++i) {
    RValue v = Real(5 + i);
    JS_ArrayStore_Put(JS_Array_GetStore(list.obj), i, &v);
  }
  RValue apply_args[2] = {ObjectValue(caller), list};
  // apply takes the this and the list. The caller given as this is overridden by bound_this, and
  // the list spreads into the call as 5, 6, 7.
  JS_Function_Apply(result, JS_AsSelf(b), nullptr, 2, apply_args);
  EXPECT_EQ(g_seen.self, bound_this);
  EXPECT_EQ(g_seen.arguments, (std::vector<double>{5, 6, 7}));
}

TEST_F(JSBindTest, BoundLengthCountsOnlyTheBoundArguments) {
  struct Case {
    int32_t target_length;
    int32_t argc;
    double expected;
  } cases[] = {{3, 0, 3}, {3, 1, 3}, {3, 2, 2}, {1, 4, 0}, {0, 2, 0}};
  for (const Case& c : cases) {
    CScriptRef* target = JS_NewNativeFunction(Target, c.target_length, false);
    std::vector<RValue> args(size_t(c.argc), Real(1));
    // The first argument is the this, which is not counted; the rest are numbers.
    if (c.argc > 0) args[0] = ObjectValue(NewPlain());
    RValue bound = Bind(target, args);
    EXPECT_EQ(LengthOf(bound.obj), c.expected) << c.target_length << " " << c.argc;
  }
}

TEST_F(JSBindTest, BoundThisFallsBackToTheGlobalObject) {
  CScriptRef* target = JS_NewNativeFunction(Target, 0, false);
  // No this at all, undefined and null each leave the global object as bound_self.
  for (std::vector<RValue> args : std::vector<std::vector<RValue>>{{}, {Undefined()}, {Null()}}) {
    RValue bound = Bind(target, args);
    auto* b = static_cast<CScriptRef*>(bound.obj);
    EXPECT_EQ(RValue_Kind(&b->bound_self), KIND_OBJECT);
    EXPECT_EQ(b->bound_self.obj, g_JSGlobalObject);
  }
}

TEST_F(JSBindTest, CallerAndArgumentsOfABoundFunctionRaise) {
  CScriptRef* target = JS_NewNativeFunction(Target, 0, false);
  RValue bound = Bind(target, {});
  // Both names hold accessors with no flags. The getter and the setter both throw a TypeError.
  for (const char* name : {"caller", "arguments"}) {
    RValue* accessor = bound.obj->FindMemberByName(name);
    ASSERT_NE(accessor, nullptr);
    EXPECT_TRUE(JS_IsAccessor(accessor));
    EXPECT_EQ(accessor->flags, 0u);
    RValue out = Undefined();
    // ThrownBy catches the script exception raised by the getter and reports its name and message.
    Thrown t = ThrownBy([&] { JS_CallGetter(bound.obj, &out, accessor); });
    EXPECT_EQ(t.name, "TypeError");
    EXPECT_EQ(t.message, "NoMessage");
    RValue value = Real(1);
    t = ThrownBy([&] { JS_CallSetter(bound.obj, &value, accessor); });
    EXPECT_EQ(t.name, "TypeError");
  }
}

TEST_F(JSBindTest, BindOfSomethingNotCallableRaisesATypeError) {
  // A plain object has no callable routine, so bind raises before it makes anything.
  Thrown t = ThrownBy([&] { Bind(NewPlain(), {}); });
  EXPECT_EQ(t.name, "TypeError");
  EXPECT_EQ(t.message, "Using Function.prototype.bind on a non-callable object");
}

}  // namespace
