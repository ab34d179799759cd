/*
 * Tests the language builtins that compiled script calls: typeof, new, instanceof, literals,
 * delete, statics and the special names, plus the table they are registered in. The fixture loads
 * an image with two scripts and points each at a compiled row, PointConstructor or Helper. Both
 * rows feed Record, so each call leaves its self, other, top GC owner and numeric arguments in
 * g_construction. Tests call a builtin through Call with an argument list and an optional self and
 * other. They then check the result, the thrown error or that record. A second fixture name runs
 * with no scripts loaded to probe script-reference lookup by number.
 */
#include "runner/core/script/js_builtins.h"

#include <climits>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "runner/core/foundation/script_ref.h"
#include "runner/core/script/compiled_link.h"
#include "runner/core/script/method.h"
#include "runner/core/script/target_services.h"
#include "runner/core/structs/js_error_objects.h"
#include "runner/core/structs/js_function.h"
#include "tests/core/script/script_test_support.h"
#include "tests/core/structs/language_test_support.h"

namespace {

using namespace language_test;

// What the last constructor call saw.
struct Construction {
  // Calls since SetUp, summed over PointConstructor, Helper and NativeConstruct.
  int count = 0;
  KKObjectBase* self = nullptr;
  KKObjectBase* other = nullptr;
  // GCOwner_Top at call time, which shows the object that new pushed as owner while the
  // constructor ran.
  KKObjectBase* owner_top = nullptr;
  std::vector<double> arguments;
};
Construction g_construction;

// Shared body of every recording routine. It reads each argument through its pointer, stores the
// record and returns 99 in result, so tests can tell the constructor's value reached them.
RValue& Record(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** args) {
  ++g_construction.count;
  g_construction.self = JS_SelfObject(self);
  g_construction.other = JS_SelfObject(other);
  g_construction.owner_top = GCOwner_Top();
  g_construction.arguments.clear();
  for (int32_t i = 0; i < argc; ++i) g_construction.arguments.push_back(args[i]->real);
  RValue_SetReal(&result, 99);
  return result;
}
RValue& PointConstructor(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                         RValue** args) {
  return Record(self, other, result, argc, args);
}
RValue& Helper(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** args) {
  return Record(self, other, result, argc, args);
}

// Adapts the native builtin signature, which passes an array of values, to Record's array of
// pointers. The pointers stay valid only while args does.
void NativeConstruct(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                     RValue* args) {
  std::vector<RValue*> pointers;
  for (int32_t i = 0; i < argc; ++i) pointers.push_back(&args[i]);
  Record(self, other, result, argc, pointers.data());
}

// Does nothing. It is used wherever a test only needs a callable object.
void Nothing(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

// Scripts: 0 "vsl_Script_Point" (a constructor), 1 "vsl_Script_helper",
// bound to compiled functions.
class LanguageBuiltinsTest : public LanguageTest {
 protected:
  void SetUp() override {
    LanguageTest::SetUp();
    g_GameHeaderFlags.has_code_chunk = true;
    // Builds a script chunk naming the two scripts. The test image is made from the builder, and
    // Script_Load reads the chunk out of it.
    uint32_t chunk = b_.ScriptChunk({{"vsl_Script_Point", 0x80000000}, {"vsl_Script_helper", 1}});
    image_ = std::make_unique<script_test::ExactImage>(b_);
    ASSERT_TRUE(Script_Load(image_->Image(), chunk, 12));
    // Points each loaded script at its compiled row, so running a script reaches PointConstructor
    // or Helper.
    Script_Get(0)->compiled_entry = &rows_[0];
    Script_Get(1)->compiled_entry = &rows_[1];
    // Cleared after loading, so nothing done during setup is counted.
    g_construction = {};
  }

 private:
  script_test::ImageBuilder b_;
  std::unique_ptr<script_test::ExactImage> image_;
  // Each row pairs a script name with the compiled routine to run. The loaded scripts point into
  // this array, so it lives as long as the fixture.
  CompiledCodeRow rows_[2] = {{"vsl_Script_Point", PointConstructor, nullptr},
                              {"vsl_Script_helper", Helper, nullptr}};
};

TEST_F(LanguageBuiltinsTest, RegistersTheFamilyInTableOrder) {
  // Registers the language family into g_BuiltinFunctions. The count check shows the table then
  // holds exactly these names in this order.
  JS_RegisterLanguageBuiltins();
  const char* names[] = {"$PRINT",
                         "$FAIL",
                         "$ERROR",
                         "ERROR",
                         "testFailed",
                         "@@typeof@@",
                         "@@new@@",
                         "@@delete@@",
                         "@@try_hook@@",
                         "@@try_unhook@@",
                         "exception_unhandled_handler",
                         "@@throw@@",
                         "@@finish_catch@@",
                         "@@finish_finally@@",
                         "@@script_ref@@",
                         "@@instanceof@@",
                         "@@This@@",
                         "@@Null@@",
                         "@@NullObject@@",
                         "@@Other@@",
                         "@@Global@@",
                         "@@GetInstance@@",
                         "@@GlobalScope@@",
                         "@@NewVSLArray@@",
                         "@@NewArray@@",
                         "@@NewObject@@",
                         "@@NewVSLObject@@",
                         "@@NewProperty@@",
                         "@@CopyStatic@@",
                         "@@ForInIterator@@",
                         "@@ForInIteratorGetNext@@",
                         "@@ForInIteratorDelete@@"};
  ASSERT_EQ(g_BuiltinFunctionCount, int32_t(std::size(names)));
  for (int32_t i = 0; i < g_BuiltinFunctionCount; ++i) EXPECT_STREQ(g_BuiltinFunctions[i].name, names[i]);
  // Spot checks of declared argument counts: @@try_hook@@ 2, @@try_unhook@@ 0,
  // exception_unhandled_handler 1, @@instanceof@@ 2, @@GetInstance@@ 1.
  EXPECT_EQ(g_BuiltinFunctions[8].argument_count, 2);
  EXPECT_EQ(g_BuiltinFunctions[9].argument_count, 0);
  EXPECT_EQ(g_BuiltinFunctions[10].argument_count, 1);
  EXPECT_EQ(g_BuiltinFunctions[15].argument_count, 2);
  EXPECT_EQ(g_BuiltinFunctions[21].argument_count, 1);
}

TEST_F(LanguageBuiltinsTest, TestHarnessTextIsNeverAFormat) {
  // Text containing % conversions must come out unchanged from both the fail and print builtins.
  // Neither may treat it as a format string.
  RValue text = String("100% %s%d");
  EXPECT_EQ(RaisedMessage([&] { Call(F_TestHarnessFail, {text}); }), "100% %s%d");
  // Captures what reaches DebugOutputConsole while it lives.
  RecordingConsole debug(DebugOutputConsole);
  Call(F_TestHarnessPrint, {text});
  EXPECT_EQ(debug.text, "100% %s%d");
  RValue_Free(&text);
}

TEST_F(LanguageBuiltinsTest, TypeOfNamesEachKind) {
  KKObjectBase* function = JS_NewNativeFunction(Nothing, 0, false);
  RValue array = Undefined();
  // Asking for a writable element of an undefined value turns it into an array, which typeof names
  // "[[unknown]]".
  RValue_GetWritableElement(&array, 0);
  RValue text = String("s");
  struct Case {
    RValue value;
    const char* name;
  } cases[] = {{Real(1), "number"},          {Int32(1), "number"},
               {Int64(1), "number"},         {text, "string"},
               {Undefined(), "undefined"},   {Unset(), "undefined"},
               {ObjectValue(NewPlain()), "object"}, {ObjectValue(function), "function"},
               {ObjectValue(nullptr), "object"},    {Null(), "object"},
               {Bool(true), "boolean"},      {array, "[[unknown]]"}};
  // Integer kinds count as numbers and unset reads as undefined. A null object pointer and the
  // null value both read as object, and only a function object gives "function".
  for (const Case& c : cases) {
    RValue result = Call(F_JS_TypeOf, {c.value});
    EXPECT_EQ(TextOf(result), c.name) << c.name;
    RValue_Free(&result);
  }
  // With no argument at all, typeof answers "undefined".
  RValue result = Call(F_JS_TypeOf, {});
  EXPECT_EQ(TextOf(result), "undefined");
  RValue_Free(&result);
  RValue_Free(&text);
  RValue_Free(&array);
}

TEST_F(LanguageBuiltinsTest, NewRunsTheConstructCallbackOrRaisesTheMatchingError) {
  g_GameHeaderFlags.object_runtime = true;
  KKObjectBase* constructible = JS_NewNativeFunction(Nothing, 0, false);
  // Only a function with a construct callback can be constructed. NativeConstruct runs in place of
  // Nothing here.
  ScriptRef_SetConstruct(static_cast<CScriptRef*>(constructible), NativeConstruct);
  KKObjectBase* caller = NewPlain();
  // The first argument is the constructor and the rest go to it. caller is passed as self, and the
  // checks below show it arrives as other, while self and the GC owner top are the constructor.
  RValue result = Call(F_JS_New, {ObjectValue(constructible), Real(4), Real(5)}, nullptr,
                       JS_AsSelf(caller));
  EXPECT_EQ(g_construction.self, constructible);
  EXPECT_EQ(g_construction.other, caller);
  EXPECT_EQ(g_construction.owner_top, constructible);
  EXPECT_EQ(g_construction.arguments, (std::vector<double>{4, 5}));
  EXPECT_EQ(result.real, 99);

  struct Case {
    std::vector<RValue> args;
    const char* type;
    const char* message;
  } cases[] = {
      {{}, "ReferenceError", "Trying to find a constructor which does not exist"},
      {{Unset()}, "ReferenceError", "Trying to find a constructor which does not exist"},
      {{Real(3)}, "TypeError", "Trying to construct something which isn't an object"},
      {{ObjectValue(NewPlain())}, "TypeError", "Trying to construct something that isn't a function"},
      {{ObjectValue(JS_NewNativeFunction(Nothing, 0, false))}, "TypeError",
       "Trying to construct something that does not have a constructor"},
  };
  // Each bad target raises its own error. An absent or unset constructor is a ReferenceError. A
  // number, a non-function object and a function without a construct callback are TypeErrors, each
  // with its own message.
  for (Case& c : cases) {
    Thrown t = ThrownBy([&] { Call(F_JS_New, c.args); });
    EXPECT_EQ(t.name, c.type) << c.message;
    EXPECT_EQ(t.message, c.message);
  }
}

TEST_F(LanguageBuiltinsTest, NewOfAScriptConstructorMakesItsGlobalMethodOnceAndBuildsTheStruct) {
  KKObjectBase* caller = NewPlain();
  // The first argument names the script constructor, which resolves to script 0 here as the
  // statics check shows. The 5 is passed on to the constructor.
  RValue first = Call(F_JS_NewVSLObject, {Real(100000), Real(5)}, JS_AsSelf(caller));
  ASSERT_EQ(RValue_Kind(&first), KIND_OBJECT);
  KKObjectBase* made = first.obj;
  KKObjectBase* statics = Script_Get(0)->static_object;
  ASSERT_NE(statics, nullptr);
  // The new struct's prototype is the script's static object, and its class name is the script's
  // name.
  EXPECT_EQ(made->prototype, statics);
  EXPECT_STREQ(made->class_name, "vsl_Script_Point");
  EXPECT_EQ(g_construction.self, made);
  EXPECT_EQ(g_construction.other, caller);
  EXPECT_EQ(g_construction.owner_top, made);
  EXPECT_EQ(g_construction.arguments, (std::vector<double>{5}));

  // The first new also defines a global method named "Point" that wraps the compiled constructor,
  // with no flags.
  RValue global_member = Own(g_JSGlobalObject, "Point");
  ASSERT_EQ(RValue_Kind(&global_member), KIND_OBJECT);
  EXPECT_EQ(global_member.flags, 0u);
  EXPECT_EQ(ScriptRef_GetCompiled(static_cast<CScriptRef*>(global_member.obj)), PointConstructor);
  // The constructor stays unbound.
  EXPECT_EQ(RValue_Kind(&static_cast<CScriptRef*>(global_member.obj)->bound_self), KIND_UNSET);

  // A second new makes another struct but reuses the same global method rather than defining a new
  // one.
  RValue second = Call(F_JS_NewVSLObject, {Real(100000)});
  EXPECT_NE(second.obj, made);
  EXPECT_EQ(second.obj->prototype, statics);
  EXPECT_EQ(Own(g_JSGlobalObject, "Point").obj, global_member.obj);

  // The method value itself serves as well.
  RValue third = Call(F_JS_NewVSLObject, {global_member});
  EXPECT_EQ(third.obj->prototype, statics);
  // All three constructions ran the constructor.
  EXPECT_EQ(g_construction.count, 3);
}

TEST_F(LanguageBuiltinsTest, NewOfAFunctionThatIsNoConstructorIsARuntimeError) {
  // The helper script has no constructor role, so new raises before running it.
  EXPECT_EQ(RaisedMessage([&] { Call(F_JS_NewVSLObject, {Real(100001)}); }),
            "target function for 'new' must be a constructor");
  EXPECT_EQ(g_construction.count, 0);
  // Reported while suppressed, the constructor still runs.
  EXPECT_TRUE(ReportsError([&] { Call(F_JS_NewVSLObject, {Real(100001)}); }));
  EXPECT_EQ(g_construction.count, 1);
}

TEST_F(LanguageBuiltinsTest, NewOfAScriptConstructorRefusesWhatIsNoFunctionUnderBothFlagSettings) {
  // Both flag settings give the same ReferenceError for a missing constructor. They also give the
  // same message for each non-function target.
  for (bool object_runtime : {false, true}) {
    g_GameHeaderFlags.object_runtime = object_runtime;
    Thrown unset = ThrownBy([&] { Call(F_JS_NewVSLObject, {}); });
    // The class is Error even with the object runtime off; only the TypeError's class changes
    // below.
    EXPECT_EQ(unset.class_name, "Error");
    EXPECT_EQ(unset.name, "ReferenceError");
    EXPECT_EQ(unset.message, "Trying to find a constructor which does not exist");
    for (RValue target : {Real(7), Real(100002), ObjectValue(NewPlain())}) {
      Thrown t = ThrownBy([&] { Call(F_JS_NewVSLObject, {target}); });
      // Without the object runtime a TypeError is a plain runtime error.
      EXPECT_EQ(t.class_name, object_runtime ? "Error" : "KKVSLException");
      EXPECT_EQ(t.message, "Trying to construct something that isn't a function");
    }
  }
}

TEST_F(LanguageBuiltinsTest, InstanceOfAsksHasInstanceAfterCheckingBothSides) {
  g_GameHeaderFlags.object_runtime = true;
  KKObjectBase* prototype = NewPlain();
  KKObjectBase* function = JS_NewNativeFunction(Nothing, 0, false);
  RValue prototype_value = ObjectValue(prototype);
  // Slot 0 supplies the prototype that instanceof compares against. instance takes it as its own
  // prototype, so the first case is true.
  JS_SetInternalSlot(function, JS_INTERNAL_SLOT_0, &prototype_value, 0);
  KKObjectBase* instance = NewPlain();
  instance->prototype = prototype;
  KKObjectBase* numbered = JS_NewNativeFunction(Nothing, 0, false);
  RValue number = Real(3);
  // A function whose slot 0 holds a number. It reaches the last error case below instead of the
  // prototype walk.
  JS_SetInternalSlot(numbered, JS_INTERNAL_SLOT_0, &number, 0);
  RValue bare = Undefined();
  // A fresh script reference with no routine. It fails the function check with the (1) message,
  // while a plain object gives (2).
  RValue_SetNewScriptRef(&bare);

  struct Case {
    RValue constructor;
    RValue value;
    const char* outcome;
  } cases[] = {
      {ObjectValue(function), ObjectValue(instance), "true"},
      {ObjectValue(function), ObjectValue(NewPlain()), "false"},
      {ObjectValue(function), Real(1), "false"},
      {ObjectValue(nullptr), ObjectValue(instance), "false"},
      {ObjectValue(function), Unset(), "ReferenceError: lhs of instanceof does not exist"},
      {Unset(), ObjectValue(instance), "ReferenceError: rhs of instanceof does not exist"},
      {Real(1), ObjectValue(instance),
       "TypeError: Trying to look for instances of something which isn't an object"},
      {ObjectValue(NewPlain()), ObjectValue(instance),
       "TypeError: Trying to find instances of something which isn't a function (2)"},
      {bare, ObjectValue(instance),
       "TypeError: Trying to find instances of something which isn't a function (1)"},
      {ObjectValue(numbered), ObjectValue(instance),
       "TypeError: Left-hand side of instanceof is not an object"},
  };
  // A thrown case is reduced to "name: message". Otherwise the result becomes "true" or "false",
  // or "not a bool" if its kind is wrong, so one comparison covers every outcome. A null
  // constructor and a number on the left both give false rather than an error.
  for (Case& c : cases) {
    RValue result = Undefined();
    Thrown t = ThrownBy([&] { result = Call(F_JS_InstanceOf, {c.constructor, c.value}); });
    std::string outcome = t.thrown ? t.name + ": " + t.message
                                   : (RValue_Kind(&result) != KIND_BOOL ? "not a bool"
                                      : result.real != 0                   ? "true"
                                                                          : "false");
    EXPECT_EQ(outcome, c.outcome);
  }
}

TEST_F(LanguageBuiltinsTest, SpecialNamesGiveSelfOtherGlobalAndNull) {
  KKObjectBase* self = NewPlain();
  KKObjectBase* other = NewPlain();
  struct Case {
    BuiltinRoutine builtin;
    uint32_t kind;
    KKObjectBase* object;
  } cases[] = {{F_JS_This, KIND_OBJECT, self},
               {F_JS_Other, KIND_OBJECT, other},
               {F_JS_Global, KIND_OBJECT, g_JSGlobalObject},
               {F_JS_GlobalScope, KIND_OBJECT, g_JSGlobalScope},
               {F_JS_NullObject, KIND_OBJECT, nullptr},
               {F_JS_Null, KIND_NULL, nullptr}};
  for (const Case& c : cases) {
    // Each builtin reads self, other or a global. NullObject gives the object kind with a null
    // pointer, while Null gives the null kind.
    RValue result = Call(c.builtin, {}, JS_AsSelf(self), JS_AsSelf(other));
    EXPECT_EQ(RValue_Kind(&result), c.kind);
    if (c.kind == KIND_OBJECT) {
      EXPECT_EQ(result.obj, c.object);
    }
  }
}

TEST_F(LanguageBuiltinsTest, StructLiteralTakesWholePairsAsOrdinaryProperties) {
  RValue a = String("a"), b = String("b"), text = String("two");
  struct Case {
    std::vector<RValue> args;
    int32_t members;
  } cases[] = {{{a, Real(1), b, text}, 2}, {{a, Real(1), b}, 1}, {{}, 0}};
  // Arguments are read as key/value pairs. A trailing key without a value is dropped, so three
  // arguments make one member.
  for (Case& c : cases) {
    RValue result = Call(F_JS_NewObject, c.args);
    ASSERT_EQ(RValue_Kind(&result), KIND_OBJECT);
    KKObjectBase* object = result.obj;
    // An object without members may have no member map at all, so that counts as 0.
    int32_t count = object->member_map != nullptr ? object->member_map->count : 0;
    EXPECT_EQ(count, c.members);
    if (c.members >= 1) {
      EXPECT_EQ(Own(object, "a").real, 1);
      EXPECT_EQ(Own(object, "a").flags, uint32_t(JS_PROPERTY_DEFAULT));
    }
    if (c.members == 2) {
      EXPECT_EQ(TextOf(Own(object, "b")), "two");
      EXPECT_EQ(Own(object, "b").flags, uint32_t(JS_PROPERTY_DEFAULT));
    }
  }
  EXPECT_EQ(text.str->ref_count, 2);  // the struct's copy
  for (RValue* v : {&a, &b, &text}) RValue_Free(v);
}

TEST_F(LanguageBuiltinsTest, ArrayLiteralFillsANewArrayWithoutOwnerAndRestoresTheFrameState) {
  KKObjectBase* self = NewPlain();
  KKObjectBase* caller_owner = NewPlain();
  // Sets the caller's array owner and GC owner first, to show the builtin restores both after
  // filling the array.
  CurrentArrayOwner = caller_owner;
  GCOwner_Push(caller_owner);
  RValue text = String("two");
  RValue result = Call(F_JS_NewVSLArray, {Real(1), text, Real(3)}, JS_AsSelf(self));
  EXPECT_EQ(CurrentArrayOwner, caller_owner);
  EXPECT_EQ(GCOwner_Top(), caller_owner);
  GCOwner_PopOne();
  ASSERT_EQ(RValue_Kind(&result), KIND_ARRAY);
  RefDynamicArrayOfRValue* array = result.arr;
  // One reference more than the value that holds it.
  EXPECT_EQ(array->refcount, 2);
  // No owner, so any holder has to copy the array before writing to it.
  EXPECT_EQ(array->owner, nullptr);
  ASSERT_EQ(array->length, 3);
  EXPECT_EQ(array->items[0].real, 1);
  EXPECT_EQ(TextOf(array->items[1]), "two");
  EXPECT_EQ(array->items[2].real, 3);
  EXPECT_EQ(text.str->ref_count, 2);

  // So the first write through its holder copies the literal: the holder
  // takes the copy with the write, the literal's own items stay as made.
  CurrentArrayOwner = self;
  GCOwner_Push(self);
  RValue_SetReal(RValue_GetWritableElement(&result, 0), 9);
  GCOwner_PopOne();
  // Before the write the literal has a refcount of 2. Afterwards result holds a copy with refcount
  // 1 and owner self. The literal drops to 1 and keeps its items.
  ASSERT_NE(result.arr, array);
  EXPECT_EQ(result.arr->refcount, 1);
  EXPECT_EQ(result.arr->owner, self);
  EXPECT_EQ(result.arr->items[0].real, 9);
  EXPECT_EQ(TextOf(result.arr->items[1]), "two");
  EXPECT_EQ(array->refcount, 1);
  EXPECT_EQ(array->items[0].real, 1);
  RValue_Free(&result);
  RValue_Free(&text);
}

TEST_F(LanguageBuiltinsTest, AccessorLiteralPutsTheGetterFirstAndIgnoresHalvesThatAreNoFunction) {
  KKObjectBase* setter = JS_NewNativeFunction(Nothing, 1, false);
  KKObjectBase* getter = JS_NewNativeFunction(Nothing, 0, false);
  // Arguments are the setter, then the getter. The accessor stores the getter in slot 0 and the
  // setter in slot 1, each as the accessor kind.
  RValue result = Call(F_JS_NewProperty, {ObjectValue(setter), ObjectValue(getter)});
  ASSERT_TRUE(JS_IsAccessor(&result));
  const RValue* get = JS_GetInternalSlot(result.obj, 0);
  const RValue* set = JS_GetInternalSlot(result.obj, 1);
  ASSERT_NE(get, nullptr);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(RValue_Kind(get), KIND_ACCESSOR);
  EXPECT_EQ(get->obj, getter);
  EXPECT_EQ(RValue_Kind(set), KIND_ACCESSOR);
  EXPECT_EQ(set->obj, setter);

  // A number's payload is no pointer: that half stays missing.
  RValue getter_only = Call(F_JS_NewProperty, {Real(12345), ObjectValue(getter)});
  const RValue* missing = JS_GetInternalSlot(getter_only.obj, 1);
  // The missing half may be absent or present but unset.
  EXPECT_TRUE(missing == nullptr || RValue_Kind(missing) == KIND_UNSET);
  EXPECT_EQ(JS_GetInternalSlot(getter_only.obj, 0)->obj, getter);
}

TEST_F(LanguageBuiltinsTest, DeleteReleasesWhatTheValueHolds) {
  RValue text = String("gone");
  // held shares text's string with an extra reference. Delete releasing it brings the count back
  // to 1.
  RValue held = text;
  RefCountedString_AddRef(held.str);
  RValue result = Call(F_JS_Delete, {held});
  EXPECT_EQ(RValue_Kind(&result), KIND_UNDEFINED);
  EXPECT_EQ(text.str->ref_count, 1);
  RValue_Free(&text);
}

TEST_F(LanguageBuiltinsTest, CopyStaticFillsThePrototypeOnceFromTheScriptsStatics) {
  // The statics of the script named by this number get one ordinary member and one numbered slot.
  KKObjectBase* statics = Script_GetStaticObject(100000);
  statics->AddRealMember("count", 3, JS_PROPERTY_DEFAULT);
  RValue_SetReal(statics->GetOrCreateSlot(99999), 1);
  KKObjectBase* prototype = NewPlain();
  KKObjectBase* self = NewPlain();
  self->prototype = prototype;

  // CopyStatic copies the named member into self's prototype but not the numbered slot, and leaves
  // self's prototype link unchanged.
  Call(F_JS_CopyStatic, {Real(100000)}, JS_AsSelf(self));
  EXPECT_EQ(Own(prototype, "count").real, 3);
  EXPECT_EQ(prototype->FindSlot(99999), nullptr);
  EXPECT_EQ(self->prototype, prototype);

  // Once marked initialised, the prototype keeps its own statics.
  RValue_SetReal(prototype->GetOrCreateSlot(99999), 1);
  RValue_SetReal(statics->FindMemberByName("count"), 4);
  // With the prototype now carrying that slot, this call copies nothing. count stays 3 though the
  // statics hold 4.
  Call(F_JS_CopyStatic, {Real(0)}, JS_AsSelf(self));
  EXPECT_EQ(Own(prototype, "count").real, 3);
}

}  // namespace

namespace {

TEST_F(LanguageBuiltinsTest, GetInstanceGivesTheFirstInstanceOfATarget) {
  // Self may be any script object.
  RValue holder;
  // The holder becomes a plain script object, so self wraps an object that is no instance.
  RValue_SetUndefined(&holder);
  RValue_SetNewObject(&holder);
  CInstance* self = JS_AsSelf(holder.obj);
  RValue who = Int32(TARGET_SELF);
  // TARGET_SELF gives back the self object. TARGET_NOONE below gives the object kind with a null
  // pointer.
  RValue result = Call(F_JS_GetInstance, {who}, self, nullptr);
  EXPECT_EQ(RValue_Kind(&result), KIND_OBJECT);
  EXPECT_EQ(result.obj, JS_SelfObject(self));
  RValue nobody = Int32(TARGET_NOONE);
  result = Call(F_JS_GetInstance, {nobody}, self, nullptr);
  EXPECT_EQ(RValue_Kind(&result), KIND_OBJECT);
  EXPECT_EQ(result.obj, nullptr);
  RValue_Free(&holder);
}

TEST_F(LanguageBuiltinsTest, ScriptRefMakesAConstructibleFunctionWithItsOwnPrototype) {
  // This id names the helper script, Script_Get(1).
  RValue id = Int32(100001);
  RValue function = Call(F_JS_ScriptRef, {id});
  ASSERT_EQ(RValue_Kind(&function), KIND_OBJECT);
  auto* ref = static_cast<CScriptRef*>(function.obj);
  EXPECT_STREQ(ref->class_name, "Function");
  EXPECT_EQ(ref->script, Script_Get(1));
  // The reference gets JS_ConstructScriptFunction as its construct callback. Slot 0 holds a fresh
  // FunctionPrototype whose constructor points back at the reference.
  EXPECT_EQ(ScriptRef_GetConstruct(ref), JS_ConstructScriptFunction);
  RValue* prototype = JS_GetInternalSlot(ref, JS_INTERNAL_SLOT_0);
  ASSERT_NE(prototype, nullptr);
  ASSERT_EQ(RValue_Kind(prototype), KIND_OBJECT);
  EXPECT_STREQ(prototype->obj->class_name, "FunctionPrototype");
  RValue* constructor = prototype->obj->FindMemberByName("constructor");
  ASSERT_NE(constructor, nullptr);
  EXPECT_EQ(constructor->obj, ref);

  RValue missing = Int32(100009);
  // An id naming no loaded script gives undefined rather than raising.
  RValue nothing = Call(F_JS_ScriptRef, {missing});
  EXPECT_EQ(RValue_Kind(&nothing), KIND_UNDEFINED);
}

// With no scripts loaded, a number no script id can be makes nothing, and
// the number is never taken apart by an arithmetic that overflows.
using ScriptRefIndexTest = LanguageTest;

TEST_F(ScriptRefIndexTest, NumbersThatNameNoScriptGiveNothing) {
  // Extremes of the int32 range and values around the ones used above. SCOPED_TRACE tags any
  // failure with its id.
  for (int32_t id : {INT32_MIN, -1, 0, 99999, 100000, INT32_MAX}) {
    SCOPED_TRACE(id);
    RValue argument = Int32(id);
    RValue result = Undefined();
    // Called directly with one argument and with no self or other.
    F_JS_ScriptRef(result, nullptr, nullptr, 1, &argument);
    EXPECT_EQ(RValue_Kind(&result), uint32_t(KIND_UNDEFINED));
  }
}

}  // namespace
