/*
 * Checks how script function objects are called, built and converted. JS_CallFunction runs native
 * functions with the caller's value array and compiled functions with an array of pointers,
 * setting self, other and the GC owner. It returns 2 when the callee starts unwinding, and it pads
 * short argument lists up to the declared length. Further tests cover arguments objects, the
 * prototype walk of JS_HasInstance, constructing, Function.prototype apply, call and toString, and
 * the fields a new native function carries. The global g_call records the last call.
 * JSFunctionCallTest resets it before every test; plain JSFunctionTest tests do not.
 */
#include "runner/core/structs/js_function.h"

#include <cstdio>
#include <vector>

#include "runner/core/foundation/script_ref.h"
#include "runner/core/script/js_function_prototype.h"
#include "runner/core/script/script_table.h"
#include "runner/core/structs/js_conversions.h"
#include "structs_test_support.h"

namespace {

using namespace structs_test;

using JSFunctionTest = StructsTest;

// What the last native or compiled call saw.
struct Call {
  // Number of recorded calls since the last reset.
  int count = 0;
  KKObjectBase* self = nullptr;
  KKObjectBase* other = nullptr;
  // Each argument's real field, read whatever its kind, so it is only meaningful when the
  // arguments are reals.
  std::vector<double> numbers;
  std::vector<uint32_t> kinds;
  // The value array a native function received, compared by address to show it was not copied.
  RValue* args = nullptr;
  // The pointer array a compiled function received.
  RValue** pointers = nullptr;
  // The top of the GC owner stack during the call, expected to be the effective self.
  KKObjectBase* owner_top = nullptr;
};
Call g_call;

// Shared by both calling forms; native callers build a pointer array first so one loop reads
// either form.
void Record(CInstance* self, CInstance* other, int32_t argc, RValue* const* values) {
  ++g_call.count;
  g_call.self = JS_SelfObject(self);
  g_call.other = JS_SelfObject(other);
  g_call.owner_top = GCOwner_Top();
  g_call.numbers.clear();
  g_call.kinds.clear();
  for (int32_t i = 0; i < argc; ++i) {
    g_call.numbers.push_back(values[i]->real);
    g_call.kinds.push_back(values[i]->kind);
  }
}

// Returns argc, so the test can tell how many arguments a native call received.
void Native(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  std::vector<RValue*> values;
  for (int32_t i = 0; i < argc; ++i) values.push_back(&args[i]);
  Record(self, other, argc, values.data());
  g_call.args = args;
  RValue_SetReal(&result, argc);
}

// Returns 100 + argc, which sets a compiled call's result apart from a native one.
RValue& Compiled(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** args) {
  Record(self, other, argc, args);
  g_call.pointers = args;
  RValue_SetReal(&result, 100 + argc);
  return result;
}

// Sets the unwinding flag as a callee does when it starts to throw; JS_CallFunction then returns
// 2.
void Unwinds(RValue&, CInstance*, CInstance*, int32_t, RValue*) { g_ExceptionUnwinding = true; }

class JSFunctionCallTest : public JSFunctionTest {
 protected:
  void SetUp() override {
    JSFunctionTest::SetUp();
    g_call = Call();
  }
};

// Status 0, the exact args array, self as GC owner during the call, and no owner left afterwards.
TEST_F(JSFunctionCallTest, NativeFunctionGetsTheValuesWithSelfAsOwner) {
  CScriptRef* f = JS_NewNativeFunction(Native, 2, false);
  KKObjectBase* self = NewPlain();
  KKObjectBase* other = NewPlain();
  RValue args[2] = {Real(1), Real(2)};
  RValue result = Undefined();
  EXPECT_EQ(JS_CallFunction(JS_AsSelf(self), JS_AsSelf(other), &result, f, 2, args), 0);
  EXPECT_EQ(g_call.count, 1);
  EXPECT_EQ(g_call.self, self);
  EXPECT_EQ(g_call.other, other);
  EXPECT_EQ(g_call.owner_top, self);
  EXPECT_EQ(g_call.args, args);
  EXPECT_EQ(result.real, 2);
  EXPECT_EQ(GCOwner_Top(), nullptr);
}

TEST_F(JSFunctionCallTest, CompiledFunctionGetsPointersToTheValues) {
  RValue v = Undefined();
  RValue_SetNewScriptRef(&v);
  auto* f = static_cast<CScriptRef*>(v.obj);
  ScriptRef_SetCompiled(f, Compiled);
  // Each count from 0 to 20 must arrive as reals 0 .. count-1, in order, with the result 100 +
  // count.
  for (int32_t count : {0, 2, 16, 20}) {
    SCOPED_TRACE(count);
    std::vector<RValue> args;
    for (int32_t i = 0; i < count; ++i) args.push_back(Real(i));
    RValue result = Undefined();
    EXPECT_EQ(JS_CallFunction(nullptr, nullptr, &result, f, count, args.data()), 0);
    EXPECT_EQ(result.real, 100 + count);
    ASSERT_EQ(int32_t(g_call.numbers.size()), count);
    for (int32_t i = 0; i < count; ++i) EXPECT_EQ(g_call.numbers[i], i);
  }
}

TEST_F(JSFunctionCallTest, BoundSelfReplacesTheCallersSelf) {
  CScriptRef* f = JS_NewNativeFunction(Native, 0, false);
  KKObjectBase* bound = NewPlain();
  KKObjectBase* caller = NewPlain();
  // A bound self replaces the self the caller passed; other stays the caller, and the bound object
  // becomes the GC owner.
  f->bound_self = ObjectValue(bound);
  RValue result = Undefined();
  JS_CallFunction(JS_AsSelf(caller), JS_AsSelf(caller), &result, f, 0, nullptr);
  EXPECT_EQ(g_call.self, bound);
  EXPECT_EQ(g_call.other, caller);
  EXPECT_EQ(g_call.owner_top, bound);
}

TEST_F(JSFunctionCallTest, StatusTwoWhenTheCalleeStartsUnwinding) {
  CScriptRef* f = JS_NewNativeFunction(Unwinds, 0, false);
  RValue result = Undefined();
  EXPECT_EQ(JS_CallFunction(nullptr, nullptr, &result, f, 0, nullptr), 2);
}

// A script reference with no native or compiled code returns 0 and leaves result untouched, so the
// 5 remains.
TEST_F(JSFunctionCallTest, FunctionWithoutCodeRunsNothing) {
  RValue v = Undefined();
  RValue_SetNewScriptRef(&v);
  RValue result = Real(5);
  EXPECT_EQ(JS_CallFunction(nullptr, nullptr, &result, v.obj, 0, nullptr), 0);
  EXPECT_EQ(result.real, 5);
}

// A method value that is not a function object gives 1; a function object gives 0 and runs with
// self as both self and other.
TEST_F(JSFunctionCallTest, CallMethodValueNeedsAFunctionObject) {
  KKObjectBase* self = NewPlain();
  RValue result = Undefined();
  RValue not_function = ObjectValue(NewPlain());
  RValue number = Real(1);
  EXPECT_EQ(JS_CallMethodValue(JS_AsSelf(self), &result, &not_function, 0, nullptr), 1);
  EXPECT_EQ(JS_CallMethodValue(JS_AsSelf(self), &result, &number, 0, nullptr), 1);
  RValue function = ObjectValue(JS_NewNativeFunction(Native, 0, false));
  EXPECT_EQ(JS_CallMethodValue(JS_AsSelf(self), &result, &function, 0, nullptr), 0);
  EXPECT_EQ(g_call.self, self);
  EXPECT_EQ(g_call.other, self);
}

// Stays KIND_UNSET until ReadsTwo runs, so the check sees what it actually read.
uint32_t g_second_kind = KIND_UNSET;

// Reads its two declared arguments whatever the count, as builtins do.
void ReadsTwo(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Reads args[1] without looking at argc, so this call relies on the caller padding the list.
  g_second_kind = RValue_Kind(&args[1]);
  RValue_SetReal(&result, argc);
}

// A native function object called with fewer arguments than its "length"
// (through call, apply or a method value): the builtin reads the arguments
// its row declares and must find them, undefined, instead of reading past
// what the caller passed.
TEST_F(JSFunctionCallTest, ShortListsArePaddedToTheLength) {
  CScriptRef* function = JS_NewNativeFunction(ReadsTwo, 2, false);
  struct Case {
    const char* name;
    int32_t argc;
    bool null_array;
  } cases[] = {{"no array", 0, true}, {"one of two", 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RValue first = Real(7);
    g_second_kind = KIND_UNSET;
    RValue result = Undefined();
    EXPECT_EQ(JS_CallFunction(nullptr, nullptr, &result, function, c.argc,
                              c.null_array ? nullptr : &first),
              0);
    EXPECT_EQ(g_second_kind, uint32_t(KIND_UNDEFINED));
    // The builtin still sees the count it was given.
    EXPECT_EQ(result.real, c.argc);
  }

  // Function.prototype.call without arguments passes no array at all.
  RValue result = Undefined();
  g_second_kind = KIND_UNSET;
  // The function is the receiver here and the argument array is null.
  JS_Function_Call(result, JS_AsSelf(function), nullptr, 0, nullptr);
  EXPECT_EQ(g_second_kind, uint32_t(KIND_UNDEFINED));
}

// The arguments object has hidden "length" and "callee", and keeps its values in an object held in
// internal slot 1.
TEST_F(JSFunctionTest, ArgumentsObjectPadsItsStoreToTheDeclaredLength) {
  CScriptRef* f = JS_NewNativeFunction(Native, 3, false);
  RValue text = String("a");
  RValue a = Undefined();
  JS_CreateArgumentsObject(&a, f, 1, &text, false);
  KKObjectBase* arguments = a.obj;
  EXPECT_TRUE(JS_HasClass(arguments, "Arguments"));
  EXPECT_TRUE(arguments->IsExtensible());
  EXPECT_EQ(Own(arguments, "length").real, 1);
  EXPECT_EQ(Own(arguments, "length").flags, uint32_t(JS_PROPERTY_HIDDEN));
  EXPECT_EQ(Own(arguments, "callee").obj, f);
  EXPECT_EQ(Own(arguments, "callee").flags, uint32_t(JS_PROPERTY_HIDDEN));

  const RValue* store_value = JS_GetInternalSlot(arguments, JS_INTERNAL_SLOT_1);
  ASSERT_NE(store_value, nullptr);
  KKObjectBase* store = store_value->obj;
  // The store is sized to the larger of argc and the declared length: one argument and length 3
  // give 3 slots, with slots 1 and 2 undefined.
  ASSERT_EQ(store->slot_count, 3);
  EXPECT_EQ(TextOf(store->slots[0]), "a");
  EXPECT_EQ(store->slots[0].flags, uint32_t(JS_PROPERTY_DEFAULT));
  // The store holds its own reference to the string, making the count 2.
  EXPECT_EQ(text.str->ref_count, 2);
  EXPECT_EQ(store->slots[1].kind, uint32_t(KIND_UNDEFINED));
  EXPECT_EQ(store->slots[2].kind, uint32_t(KIND_UNDEFINED));

  RValue strict = Undefined();
  RValue many[4] = {Real(1), Real(2), Real(3), Real(4)};
  // Four arguments exceed the length of 3, so the store has 4 slots; in strict mode "callee" is
  // left unset.
  JS_CreateArgumentsObject(&strict, f, 4, many, true);
  EXPECT_EQ(Own(strict.obj, "callee").kind, uint32_t(KIND_UNSET));
  EXPECT_EQ(JS_GetInternalSlot(strict.obj, JS_INTERNAL_SLOT_1)->obj->slot_count, 4);
  RValue_Free(&text);
}

TEST_F(JSFunctionTest, HasInstanceWalksThePrototypeChain) {
  CScriptRef* f = JS_NewNativeFunction(Native, 0, true);
  RValue number = Real(1);
  RValue plain = ObjectValue(NewPlain());
  // A non-object gives 0; an object gives 2 while the function has no prototype in internal slot
  // 0.
  EXPECT_EQ(JS_HasInstance(f, &number), 0);
  EXPECT_EQ(JS_HasInstance(f, &plain), 2);

  KKObjectBase* proto = NewPlain();
  RValue proto_value = ObjectValue(proto);
  JS_SetInternalSlot(f, JS_INTERNAL_SLOT_0, &proto_value, JS_PROPERTY_HIDDEN);
  KKObjectBase* middle = NewPlain();
  middle->prototype = proto;
  KKObjectBase* instance = NewPlain();
  instance->prototype = middle;
  RValue instance_value = ObjectValue(instance);
  // With slot 0 set, an instance whose chain reaches proto through middle gives 1, and an object
  // off the chain gives 0.
  EXPECT_EQ(JS_HasInstance(f, &instance_value), 1);
  EXPECT_EQ(JS_HasInstance(f, &plain), 0);
  // The object itself is not its own instance.
  EXPECT_EQ(JS_HasInstance(f, &proto_value), 0);
}

TEST_F(JSFunctionCallTest, ConstructYieldsTheNewObjectWithTheFunctionsPrototype) {
  g_JSObjectPrototype = NewPlain();
  CScriptRef* f = JS_NewNativeFunction(Native, 0, false);
  KKObjectBase* proto = NewPlain();
  RValue proto_value = ObjectValue(proto);
  JS_SetInternalSlot(f, JS_INTERNAL_SLOT_0, &proto_value, JS_PROPERTY_HIDDEN);

  RValue result = Undefined();
  // Without a script, constructing gives a new "Object" with slot 0's prototype and never runs the
  // native code.
  JS_ConstructScriptFunction(result, JS_AsSelf(f), nullptr, 0, nullptr);
  EXPECT_TRUE(JS_HasClass(result.obj, "Object"));
  EXPECT_EQ(result.obj->prototype, proto);
  // Only a function with a script is run.
  EXPECT_EQ(g_call.count, 0);

  CScript script("ctor");
  f->script = &script;
  RValue arg = Real(9);
  // With a script, the native runs once with the new object as self, and the result is still that
  // object rather than the native's number.
  JS_ConstructScriptFunction(result, JS_AsSelf(f), nullptr, 1, &arg);
  EXPECT_EQ(g_call.count, 1);
  EXPECT_EQ(g_call.self, result.obj);
  EXPECT_EQ(result.kind, uint32_t(KIND_OBJECT));
  f->script = nullptr;

  CScriptRef* without_slot = JS_NewNativeFunction(Native, 0, false);
  // A function with no slot-0 prototype yields an object whose prototype is null.
  JS_ConstructScriptFunction(result, JS_AsSelf(without_slot), nullptr, 0, nullptr);
  EXPECT_EQ(result.obj->prototype, nullptr);

  // JS_DefaultConstruct gives the object prototype even though f's slot 0 holds proto.
  JS_DefaultConstruct(result, JS_AsSelf(f), nullptr, 0, nullptr);
  EXPECT_TRUE(JS_HasClass(result.obj, "Object"));
  EXPECT_EQ(result.obj->prototype, g_JSObjectPrototype);
}

TEST_F(JSFunctionTest, NativeFunctionObjectsCarryTheirFields) {
  g_JSFunctionPrototype = NewPlain();
  CScriptRef* f = JS_NewNativeFunction(Native, 2, true);
  EXPECT_TRUE(JS_HasClass(f, "Function"));
  // A native function gets class "Function", the function prototype, JS_Object_Get as its getter,
  // and a non-hidden length.
  EXPECT_EQ(f->prototype, g_JSFunctionPrototype);
  EXPECT_EQ(f->get_callback, JS_Object_Get);
  EXPECT_EQ(Own(f, "length").real, 2);
  EXPECT_EQ(Own(f, "length").flags, 0u);
  EXPECT_EQ(ScriptRef_GetHasInstance(f), JS_HasInstance);
  EXPECT_EQ(ScriptRef_GetConstruct(f), JS_DefaultConstruct);
  // A construct hook is set only when the last argument to JS_NewNativeFunction is true.
  EXPECT_EQ(ScriptRef_GetConstruct(JS_NewNativeFunction(Native, 0, false)), nullptr);

  // A C++ builtin has no class, prototype or getter; its code pointer sits in the
  // "[[Call_Cpp_Builtin]]" member, and it still gets JS_DefaultConstruct.
  CScriptRef* cpp = JS_NewCppBuiltinFunction(reinterpret_cast<void*>(&Native), 1);
  EXPECT_EQ(cpp->class_name, nullptr);
  EXPECT_EQ(cpp->prototype, nullptr);
  EXPECT_EQ(cpp->get_callback, nullptr);
  EXPECT_EQ(cpp->FindMemberByName("[[Call_Cpp_Builtin]]")->ptr, reinterpret_cast<void*>(&Native));
  EXPECT_EQ(ScriptRef_GetConstruct(cpp), JS_DefaultConstruct);
}

// An array-like list object: "length" and the elements "0" .. "n - 1".
KKObjectBase* ListOf(std::initializer_list<double> numbers) {
  // For example, {1, 2, 3} gives members "0", "1" and "2" holding 1, 2 and 3, plus a hidden
  // "length" of 3.
  KKObjectBase* list = NewPlain();
  char name[16];
  int32_t i = 0;
  for (double x : numbers) {
    std::snprintf(name, sizeof name, "%d", i++);
    Define(list, name, Real(x), JS_PROPERTY_DEFAULT);
  }
  Define(list, "length", Real(i), JS_PROPERTY_HIDDEN);
  return list;
}

TEST_F(JSFunctionCallTest, ApplyPassesTheListElementsWithTheGivenThis) {
  CScriptRef* f = JS_NewNativeFunction(Native, 0, false);
  KKObjectBase* receiver = NewPlain();
  RValue args[2] = {ObjectValue(receiver), ObjectValue(ListOf({1, 2, 3}))};
  RValue result = Undefined();
  // apply takes args[0] as this, used as both self and other, and passes the list's elements; the
  // result 3 is the element count.
  JS_Function_Apply(result, JS_AsSelf(f), nullptr, 2, args);
  EXPECT_EQ(g_call.self, receiver);
  EXPECT_EQ(g_call.other, receiver);
  EXPECT_EQ(g_call.numbers, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(result.real, 3);

  // A hole is passed as undefined.
  KKObjectBase* holey = ListOf({1});
  // Raising length to 2 with only "0" defined leaves a hole at index 1.
  Define(holey, "length", Real(2), JS_PROPERTY_HIDDEN);
  args[1] = ObjectValue(holey);
  JS_Function_Apply(result, JS_AsSelf(f), nullptr, 2, args);
  ASSERT_EQ(g_call.kinds.size(), 2u);
  EXPECT_EQ(g_call.kinds[1], uint32_t(KIND_UNDEFINED));

  g_JSGlobalObject = NewPlain();
  // An undefined this falls back to the global object, and a null list passes no arguments.
  args[0] = Undefined();
  args[1] = Null();
  JS_Function_Apply(result, JS_AsSelf(f), nullptr, 2, args);
  EXPECT_EQ(g_call.self, g_JSGlobalObject);
  EXPECT_TRUE(g_call.numbers.empty());
  JS_Function_Apply(result, JS_AsSelf(f), nullptr, 0, nullptr);
  EXPECT_EQ(g_call.self, g_JSGlobalObject);
  // Four recorded calls, one for each apply above.
  EXPECT_EQ(g_call.count, 4);
}

TEST_F(JSFunctionCallTest, ApplyAndCallWrapBooleanThisValues) {
  CScriptRef* f = JS_NewNativeFunction(Native, 0, false);
  RValue yes = Bool(true);
  RValue result = Undefined();
  // A boolean this reaches the callee wrapped in a "Boolean" object, through both call and apply.
  JS_Function_Call(result, JS_AsSelf(f), nullptr, 1, &yes);
  EXPECT_TRUE(JS_HasClass(g_call.self, "Boolean"));
  JS_Function_Apply(result, JS_AsSelf(f), nullptr, 1, &yes);
  EXPECT_TRUE(JS_HasClass(g_call.self, "Boolean"));
}

TEST_F(JSFunctionCallTest, ApplyRejectsNonFunctionsAndNonObjectLists) {
  CScriptRef* f = JS_NewNativeFunction(Native, 0, false);
  // A number as the list is refused; a plain object as the receiver is refused by apply and call,
  // and nothing runs.
  RValue args[2] = {Undefined(), Real(3)};
  RValue result = Undefined();
  EXPECT_EQ(RaisedMessage([&] { JS_Function_Apply(result, JS_AsSelf(f), nullptr, 2, args); }),
            "Second argument to Function.prototype.apply is not an object");
  KKObjectBase* plain = NewPlain();
  EXPECT_EQ(
      RaisedMessage([&] { JS_Function_Apply(result, JS_AsSelf(plain), nullptr, 0, nullptr); }),
      "Using Function.prototype.apply on a non-callable object");
  EXPECT_EQ(RaisedMessage([&] { JS_Function_Call(result, JS_AsSelf(plain), nullptr, 0, nullptr); }),
            "Using Function.prototype.call on a non-callable object");
  EXPECT_EQ(g_call.count, 0);
  EXPECT_EQ(result.kind, uint32_t(KIND_UNDEFINED));
}

TEST_F(JSFunctionCallTest, CallPassesTheArgumentsAfterTheFirst) {
  CScriptRef* f = JS_NewNativeFunction(Native, 0, false);
  KKObjectBase* receiver = NewPlain();
  RValue args[3] = {ObjectValue(receiver), Real(7), Real(8)};
  RValue result = Undefined();
  // call passes args + 1 straight through as the callee's array, so no copy is made.
  JS_Function_Call(result, JS_AsSelf(f), nullptr, 3, args);
  EXPECT_EQ(g_call.self, receiver);
  EXPECT_EQ(g_call.args, args + 1);
  EXPECT_EQ(g_call.numbers, (std::vector<double>{7, 8}));
  g_JSGlobalObject = NewPlain();
  // With no arguments, call runs the function with the global object as this.
  JS_Function_Call(result, JS_AsSelf(f), nullptr, 0, nullptr);
  EXPECT_EQ(g_call.self, g_JSGlobalObject);
  EXPECT_TRUE(g_call.numbers.empty());
}

TEST_F(JSFunctionTest, ToStringNamesTheScriptOrTheNativeAddress) {
  CScriptRef* f = JS_NewNativeFunction(Native, 0, false);
  RValue result = Undefined();
  // Without a script, the text names the native code's address in %p form.
  JS_Function_ToString(result, JS_AsSelf(f), nullptr, 0, nullptr);
  char expected[64];
  std::snprintf(expected, sizeof expected, "function %p() {}", reinterpret_cast<void*>(&Native));
  EXPECT_EQ(TextOf(result), expected);

  CScript script("walk");
  // With a script, its name replaces the address.
  f->script = &script;
  JS_Function_ToString(result, JS_AsSelf(f), nullptr, 0, nullptr);
  EXPECT_EQ(TextOf(result), "function walk() {}");
  f->script = nullptr;
  RValue_Free(&result);

  // A receiver that is not a function raises with the message "NoMessage".
  KKObjectBase* plain = NewPlain();
  EXPECT_EQ(
      RaisedMessage([&] { JS_Function_ToString(result, JS_AsSelf(plain), nullptr, 0, nullptr); }),
      "NoMessage");
}

}  // namespace
