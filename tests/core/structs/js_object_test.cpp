/*
 * Exercises the object property model through the structs test fixture: defining properties with
 * attribute words, reading, writing and deleting them, prototype lookup, function and native
 * accessors, value identity, descriptor conversion and string reference counts. Small native
 * functions near the top act as getters and setters. They record the this object, the last value
 * set and a call count in globals, which later tests read and, where counts matter, reset first.
 * GetNumber wraps JS_Get so that a missing or non-number result becomes NaN, which no EXPECT_EQ
 * against a number accepts.
 */
#include "runner/core/structs/js_object.h"

#include <cmath>

#include "runner/core/foundation/code_variable.h"
#include "runner/core/structs/js_function.h"
#include "structs_test_support.h"

namespace {

using namespace structs_test;

using JSObjectTest = StructsTest;

// Recorded by the accessor functions below.
KKObjectBase* g_this = nullptr;
double g_set_value = 0;
// The accessors only ever add to this counter; each test that checks it sets it to zero first.
int g_setter_calls = 0;

// Getter in the native-function shape: it records the object the call was made on through
// JS_SelfObject and always answers 7, so a read of 7 proves the getter ran.
void GetSeven(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
  g_this = JS_SelfObject(self);
  RValue_SetReal(&result, 7);
}

// Setter counterpart: it counts calls and keeps the first argument, or -1 when the call passed
// none, so a test can tell a missing argument from a real value.
void SetRecord(RValue&, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  g_this = JS_SelfObject(self);
  ++g_setter_calls;
  g_set_value = argc > 0 ? args[0].real : -1;
}

// Getter in the builtin-variable shape, which fills out and returns a success flag; its answer of
// 11 rather than -1 lets the native accessor test check how out and index are passed in.
bool VarGetter(CInstance* self, int32_t index, RValue* out) {
  g_this = JS_SelfObject(self);
  // The value arrives unset and the index is 0.
  RValue_SetReal(out, RValue_Kind(out) == KIND_UNSET && index == 0 ? 11 : -1);
  return true;
}

// Setter in the same builtin-variable shape; it records the object and the number it is given and
// counts the call like SetRecord.
bool VarSetter(CInstance* self, int32_t, RValue* value) {
  g_this = JS_SelfObject(self);
  ++g_setter_calls;
  g_set_value = value->real;
  return true;
}

double GetNumber(KKObjectBase* object, const char* name) {
  RValue v;
  JS_Get(object, &v, name);
  // A missing property or any other kind yields NaN, and since NaN equals nothing, a test
  // comparing the result to a number fails instead of passing by accident.
  double x = RValue_Kind(&v) == KIND_NUMBER ? v.real : NAN;
  // JS_Get hands back a value the caller releases, so v is freed once the number is copied out.
  RValue_Free(&v);
  return x;
}

TEST_F(JSObjectTest, AttributesDecideWhatPutAndDeleteMayDo) {
  // Walks every flags word from 0 to 7 on a fresh object each time; writability alone decides the
  // put results, and configurability alone decides delete, whatever the other bits are.
  for (uint32_t flags = 0; flags < 8; ++flags) {
    SCOPED_TRACE(flags);
    KKObjectBase* o = NewPlain();
    // In every pass a first define of p succeeds and stores the flags word unchanged.
    ASSERT_EQ(Define(o, "p", Real(1), flags), JS_PUT_DONE);
    EXPECT_EQ(GetNumber(o, "p"), 1);
    EXPECT_EQ(Own(o, "p").flags, flags);

    const bool writable = (flags & JS_PROPERTY_WRITABLE) != 0;
    RValue two = Real(2);
    EXPECT_EQ(JS_CanPut(o, "p"), writable);
    // A non-strict put on a read-only property is refused rather than raised, and the value stays
    // 1.
    EXPECT_EQ(JS_PutProperty(o, &two, "p", false), writable ? JS_PUT_DONE : JS_PUT_REFUSED);
    EXPECT_EQ(GetNumber(o, "p"), writable ? 2 : 1);
    // A write keeps the attributes.
    EXPECT_EQ(Own(o, "p").flags, flags);
    // The strict put repeats the write: a writable property takes 2 again without error, a
    // read-only one reports an error.
    EXPECT_EQ(ReportsError([&] { JS_PutProperty(o, &two, "p", true); }), !writable);

    const bool configurable = (flags & JS_PROPERTY_CONFIGURABLE) != 0;
    RValue deleted;
    // Delete answers with a bool value, 1 for removed and 0 for kept; a non-configurable property
    // survives, which JS_HasProperty then confirms.
    JS_Object_Delete(o, &deleted, "p", false);
    EXPECT_EQ(RValue_Kind(&deleted), KIND_BOOL);
    EXPECT_EQ(deleted.real, configurable ? 1.0 : 0.0);
    EXPECT_EQ(JS_HasProperty(o, "p"), !configurable);
  }
}

TEST_F(JSObjectTest, NonConfigurablePropertyRefusesAnotherValue) {
  KKObjectBase* o = NewPlain();
  // Flags 0 make the property neither writable nor configurable.
  Define(o, "p", Real(1), 0);
  // Any other value is refused; with the last argument true the same attempt answers JS_PUT_THROW
  // instead.
  EXPECT_EQ(Define(o, "p", Real(2), 0), JS_PUT_REFUSED);
  EXPECT_EQ(Define(o, "p", Real(2), 0, true), JS_PUT_THROW);
  // The same value with the same flags changes nothing, so the define counts as done.
  EXPECT_EQ(Define(o, "p", Real(1), 0), JS_PUT_DONE);
  EXPECT_EQ(GetNumber(o, "p"), 1);
  EXPECT_EQ(Own(o, "p").flags, 0u);
}

TEST_F(JSObjectTest, UndefinedValuedPropertyIsOverwrittenAsIfAbsent) {
  KKObjectBase* o = NewPlain();
  Define(o, "p", Undefined(), 0);
  // Flags 0 would freeze p, but its undefined value makes the define act as adding a new property,
  // so the new flags replace the old.
  EXPECT_EQ(Define(o, "p", Real(5), JS_PROPERTY_ENUMERABLE), JS_PUT_DONE);
  EXPECT_EQ(GetNumber(o, "p"), 5);
  EXPECT_EQ(Own(o, "p").flags, uint32_t(JS_PROPERTY_ENUMERABLE));

  KKObjectBase* closed = NewPlain();
  Define(closed, "p", Undefined(), 0);
  // With extensible cleared, the undefined-valued p counts as absent and adding is not allowed, so
  // redefining p is refused just like adding q.
  closed->flags &= ~OBJECT_FLAG_EXTENSIBLE;
  EXPECT_EQ(Define(closed, "p", Real(5), JS_PROPERTY_DEFAULT), JS_PUT_REFUSED);
  EXPECT_EQ(Define(closed, "q", Real(5), JS_PROPERTY_DEFAULT, true), JS_PUT_THROW);
}

TEST_F(JSObjectTest, NonConfigurableDataPropertyMayLoseEnumerableButNotGainConfigurable) {
  KKObjectBase* o = NewPlain();
  // Writable and enumerable, but not configurable.
  const uint32_t writable_enumerable = JS_PROPERTY_WRITABLE | JS_PROPERTY_ENUMERABLE;
  Define(o, "p", Real(1), writable_enumerable);
  // Dropping enumerable is allowed, and the value changes to 2 because the property is writable.
  EXPECT_EQ(Define(o, "p", Real(2), JS_PROPERTY_WRITABLE), JS_PUT_DONE);
  EXPECT_EQ(Own(o, "p").flags, uint32_t(JS_PROPERTY_WRITABLE));
  // Gaining configurable is refused, and so is getting enumerable back once it is gone; neither
  // refused call changes the value.
  EXPECT_EQ(Define(o, "p", Real(3), JS_PROPERTY_WRITABLE | JS_PROPERTY_CONFIGURABLE),
            JS_PUT_REFUSED);
  EXPECT_EQ(Define(o, "p", Real(3), writable_enumerable), JS_PUT_REFUSED);
  EXPECT_EQ(GetNumber(o, "p"), 2);
}

TEST_F(JSObjectTest, ChangeBetweenDataAndAccessorKeepsOnlySharedBits) {
  KKObjectBase* o = NewPlain();
  Define(o, "p", Real(1), JS_PROPERTY_CONFIGURABLE | JS_PROPERTY_WRITABLE);
  // A getter-only accessor, reused further down as the replacement for a fixed data property.
  KKObjectBase* accessor = JS_NewFunctionAccessor(GetSeven, nullptr);
  // The old bits are configurable and writable, the descriptor's are enumerable and configurable:
  // only configurable is in both, and that is the whole result.
  EXPECT_EQ(
      Define(o, "p", ObjectValue(accessor), JS_PROPERTY_ENUMERABLE | JS_PROPERTY_CONFIGURABLE),
      JS_PUT_DONE);
  EXPECT_EQ(Own(o, "p").flags, uint32_t(JS_PROPERTY_CONFIGURABLE));
  EXPECT_EQ(GetNumber(o, "p"), 7);

  // Back to data: the writable bit of the descriptor stays.
  EXPECT_EQ(Define(o, "p", Real(3), JS_PROPERTY_DEFAULT), JS_PUT_DONE);
  EXPECT_EQ(Own(o, "p").flags, uint32_t(JS_PROPERTY_CONFIGURABLE | JS_PROPERTY_WRITABLE));

  // Without configurable, a data property cannot become an accessor.
  KKObjectBase* fixed = NewPlain();
  Define(fixed, "p", Real(1), JS_PROPERTY_WRITABLE);
  EXPECT_EQ(Define(fixed, "p", ObjectValue(accessor), 0), JS_PUT_REFUSED);
}

TEST_F(JSObjectTest, AccessorRedefinedAsAccessorIsARuntimeError) {
  KKObjectBase* o = NewPlain();
  // A configurable getter-only accessor, later replaced by a setter-only one.
  Define(o, "p", ObjectValue(JS_NewFunctionAccessor(GetSeven, nullptr)), JS_PROPERTY_CONFIGURABLE);
  KKObjectBase* other = JS_NewFunctionAccessor(nullptr, SetRecord);
  EXPECT_EQ(RaisedMessage([&] { Define(o, "p", ObjectValue(other), JS_PROPERTY_CONFIGURABLE); }),
            "these are both accessors i guess??");
  // Suppressed, the definition goes on.
  EXPECT_TRUE(ReportsError([&] { Define(o, "p", ObjectValue(other), 0); }));
  // The member's value is now the replacing accessor object.
  EXPECT_EQ(Own(o, "p").obj, other);
}

TEST_F(JSObjectTest, DeleteRemovesConfigurableMembersAndRefusesOthers) {
  KKObjectBase* o = NewPlain();
  Define(o, "fixed", Real(1), JS_PROPERTY_WRITABLE);
  RValue out;
  // A name the object never had deletes successfully, so the answer is true.
  JS_Object_Delete(o, &out, "never-a-member", false);
  EXPECT_EQ(out.real, 1.0);
  JS_Object_Delete(o, &out, "fixed", false);
  EXPECT_EQ(out.real, 0.0);
  // Strict mode turns the refusal into a raised error with this message; either way the value
  // stays.
  EXPECT_EQ(RaisedMessage([&] { JS_Object_Delete(o, &out, "fixed", true); }),
            "Trying to delete a non-configurable variable in a strict mode script.");
  EXPECT_EQ(GetNumber(o, "fixed"), 1);
}

TEST_F(JSObjectTest, TypeErrorsAreRuntimeErrorsInBothRuntimeModes) {
  // The strict put failure raises the same runtime error with the header flag off and on; the loop
  // leaves the global flag set to true.
  for (bool object_runtime : {false, true}) {
    SCOPED_TRACE(object_runtime);
    g_GameHeaderFlags.object_runtime = object_runtime;
    KKObjectBase* o = NewPlain();
    Define(o, "p", Real(1), 0);
    RValue two = Real(2);
    EXPECT_EQ(RaisedMessage([&] { JS_PutProperty(o, &two, "p", true); }), "NoMessage");
  }
}

TEST_F(JSObjectTest, DeleteByIndexEmptiesArgumentsElements) {
  KKObjectBase* f = JS_NewNativeFunction(GetSeven, 0, false);
  RValue args[5] = {Real(0), Real(1), Real(2), Real(3), Real(4)};
  RValue a = Undefined();
  // Five arguments give an arguments object whose elements live in the store held by internal slot
  // 1, one slot per index.
  JS_CreateArgumentsObject(&a, f, 5, args, false);
  KKObjectBase* store = JS_GetInternalSlot(a.obj, JS_INTERNAL_SLOT_1)->obj;

  RValue out;
  // A numeric name within the count empties that slot to undefined with flags 0 and leaves its
  // neighbours alone.
  JS_Object_Delete(a.obj, &out, "3", true);
  EXPECT_EQ(out.real, 1.0);
  EXPECT_EQ(RValue_Kind(&store->slots[3]), KIND_UNDEFINED);
  EXPECT_EQ(store->slots[3].flags, 0u);
  EXPECT_EQ(store->slots[4].real, 4);
  // An index past the five elements answers false, while the non-index name x is simply absent and
  // answers true.
  JS_Object_Delete(a.obj, &out, "7", true);
  EXPECT_EQ(out.real, 0.0);
  JS_Object_Delete(a.obj, &out, "x", true);
  EXPECT_EQ(out.real, 1.0);
}

TEST_F(JSObjectTest, ReadingAnUnusedNameRegistersItAndGivesUnset) {
  KKObjectBase* o = NewPlain();
  Define(o, "present", Real(1), JS_PROPERTY_DEFAULT);
  // A name used only by this test, so no earlier code in the process has registered it.
  const char* name = "js_object_test_fresh_name";
  EXPECT_EQ(Code_Variable_FindId(name), -1);
  // Own on an unknown name registers it with a variable id at or above VARIABLE_ID_INSTANCE_BASE
  // and reports unset, not undefined.
  EXPECT_EQ(Own(o, name).kind, uint32_t(KIND_UNSET));
  EXPECT_GE(Code_Variable_FindId(name), VARIABLE_ID_INSTANCE_BASE);

  RValue v;
  JS_Get(o, &v, name);
  EXPECT_EQ(v.kind, uint32_t(KIND_UNSET));
}

TEST_F(JSObjectTest, InheritedPropertiesAndCallbacksComeFromThePrototypeChain) {
  KKObjectBase* proto = NewPlain();
  Define(proto, "p", Real(4), JS_PROPERTY_ENUMERABLE);
  KKObjectBase* child = NewPlain();
  // The prototype link alone makes proto's members visible; p is enumerable but not writable.
  child->prototype = proto;
  // No callback of its own: the prototype's callback serves the child.
  child->get_callback = nullptr;
  // q carries JS_PROPERTY_DEFAULT, which the shadowing write below treats as writable.
  Define(proto, "q", Real(1), JS_PROPERTY_DEFAULT);
  EXPECT_EQ(GetNumber(child, "p"), 4);
  EXPECT_TRUE(JS_HasProperty(child, "p"));
  EXPECT_FALSE(JS_HasProperty(child, "missing"));

  // An inherited read-only data property refuses the write.
  RValue two = Real(2);
  EXPECT_FALSE(JS_CanPut(child, "p"));
  EXPECT_EQ(JS_PutProperty(child, &two, "p", false), JS_PUT_REFUSED);
  // An inherited writable one is shadowed by a new own property.
  EXPECT_EQ(JS_PutProperty(child, &two, "q", false), JS_PUT_DONE);
  EXPECT_EQ(Own(child, "q").real, 2);
  EXPECT_EQ(Own(child, "q").flags, uint32_t(JS_PROPERTY_DEFAULT));
  EXPECT_EQ(Own(proto, "q").real, 1);
}

TEST_F(JSObjectTest, InheritedAccessorCallsTheSetterWithTheObjectAsThis) {
  KKObjectBase* proto = NewPlain();
  // Both accessors sit on the prototype with flags 0; the child has no own members.
  Define(proto, "a", ObjectValue(JS_NewFunctionAccessor(GetSeven, SetRecord)), 0);
  Define(proto, "readonly", ObjectValue(JS_NewFunctionAccessor(GetSeven, nullptr)), 0);
  KKObjectBase* child = NewPlain();
  child->prototype = proto;

  g_setter_calls = 0;
  RValue five = Real(5);
  // The put reaches the inherited setter, which sees the child as this; the result is compared as
  // the plain number 1.
  EXPECT_EQ(JS_PutProperty(child, &five, "a", false), 1);
  EXPECT_EQ(g_setter_calls, 1);
  EXPECT_EQ(g_set_value, 5);
  EXPECT_EQ(g_this, child);
  EXPECT_EQ(GetNumber(child, "a"), 7);
  EXPECT_EQ(g_this, child);

  // Without a setter the answer is the extensible bit; the missing setter
  // does nothing.
  EXPECT_TRUE(JS_CanPut(child, "readonly"));
  EXPECT_EQ(JS_PutProperty(child, &five, "readonly", false), 0);
  // Own reports unset, so the unanswered put added no own member to the child.
  EXPECT_EQ(Own(child, "readonly").kind, uint32_t(KIND_UNSET));
  child->flags &= ~OBJECT_FLAG_EXTENSIBLE;
  // Once the child is not extensible CanPut turns false; the setter count stays 1 because neither
  // put reached a setter.
  EXPECT_FALSE(JS_CanPut(child, "readonly"));
  EXPECT_EQ(g_setter_calls, 1);
}

TEST_F(JSObjectTest, NativeAccessorCallsBuiltinVariableAccessors) {
  KKObjectBase* o = NewPlain();
  // The native accessor passes the object holding the property as self to the builtin-variable
  // callbacks.
  Define(o, "v", ObjectValue(JS_NewNativeAccessor(VarGetter, VarSetter)), JS_PROPERTY_ENUMERABLE);
  EXPECT_EQ(GetNumber(o, "v"), 11);
  EXPECT_EQ(g_this, o);
  g_setter_calls = 0;
  RValue three = Real(3);
  JS_PutProperty(o, &three, "v", false);
  EXPECT_EQ(g_setter_calls, 1);
  EXPECT_EQ(g_set_value, 3);

  Define(o, "r", ObjectValue(JS_NewNativeAccessor(VarGetter, nullptr)), 0);
  // An own native accessor without a setter answers false here even though o is still extensible.
  EXPECT_FALSE(JS_CanPut(o, "r"));
}

TEST_F(JSObjectTest, ValuesIdenticalFollowsKindAndPayload) {
  RValue a = String("text");
  RValue b = String("text");
  RValue c = String("other");
  KKObjectBase* o = NewPlain();
  // Identity compares kind before payload: Int32(1) and Real(1) differ by kind, 0.0 and -0.0
  // match, NaN never matches itself, strings match by text, objects by pointer, and unset is not
  // identical even to itself.
  struct Case {
    RValue x, y;
    bool identical;
  } cases[] = {
      {Int64(-1), Int64(-1), true},
      {Real(NAN), Real(NAN), false},
      {Real(0.0), Real(-0.0), true},
      {Int32(1), Real(1), false},
      {Int32(3), Int32(3), true},
      {a, b, true},
      {a, c, false},
      {Undefined(), Undefined(), true},
      {Null(), Null(), true},
      {ObjectValue(o), ObjectValue(o), true},
      {ObjectValue(o), ObjectValue(NewPlain()), false},
      {Unset(), Unset(), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JS_ValuesIdentical(&c.x, &c.y), c.identical)
        << RValue_KindName(&c.x) << " " << RValue_KindName(&c.y);
  }
  RValue_Free(&a);
  RValue_Free(&b);
  RValue_Free(&c);
}

TEST_F(JSObjectTest, DescriptorObjectsConvertBothWays) {
  KKObjectBase* source = NewPlain();
  // The source spells a descriptor: value 5, writable as a bool, and enumerable as the number 1,
  // which counts as true.
  Define(source, "value", Real(5), JS_PROPERTY_DEFAULT);
  Define(source, "writable", Bool(true), JS_PROPERTY_DEFAULT);
  Define(source, "enumerable", Real(1), JS_PROPERTY_DEFAULT);
  RValue source_value = ObjectValue(source);
  RValue d;
  // Zero means success; the data descriptor carries the value in real and the attributes in flags,
  // with the absent configurable left off.
  ASSERT_EQ(JS_ToPropertyDescriptor(&d, &source_value), 0);
  EXPECT_TRUE(JS_IsDataDescriptor(&d));
  EXPECT_EQ(d.real, 5);
  EXPECT_EQ(d.flags, uint32_t(JS_PROPERTY_WRITABLE | JS_PROPERTY_ENUMERABLE));

  RValue back = Undefined();
  // Converting back gives an object with all four fields: flags as bool values, the absent
  // configurable as 0, each member with default flags.
  JS_FromPropertyDescriptor(&back, &d);
  ASSERT_EQ(RValue_Kind(&back), KIND_OBJECT);
  EXPECT_EQ(GetNumber(back.obj, "value"), 5);
  EXPECT_EQ(Own(back.obj, "writable").kind, uint32_t(KIND_BOOL));
  EXPECT_EQ(Own(back.obj, "writable").real, 1.0);
  EXPECT_EQ(Own(back.obj, "enumerable").real, 1.0);
  EXPECT_EQ(Own(back.obj, "configurable").real, 0.0);
  EXPECT_EQ(Own(back.obj, "configurable").flags, uint32_t(JS_PROPERTY_DEFAULT));

  RValue none = Undefined();
  JS_FromPropertyDescriptor(&back, &none);
  EXPECT_EQ(back.kind, uint32_t(KIND_UNDEFINED));
}

TEST_F(JSObjectTest, AccessorDescriptorsNeedCallablesAndNoDataField) {
  CScriptRef* getter = JS_NewNativeFunction(GetSeven, 0, false);
  KKObjectBase* source = NewPlain();
  // A callable get, an undefined set and configurable true make an accessor descriptor.
  Define(source, "get", ObjectValue(getter), JS_PROPERTY_DEFAULT);
  Define(source, "set", Undefined(), JS_PROPERTY_DEFAULT);
  Define(source, "configurable", Bool(true), JS_PROPERTY_DEFAULT);
  RValue source_value = ObjectValue(source);
  RValue d;
  ASSERT_EQ(JS_ToPropertyDescriptor(&d, &source_value), 0);
  ASSERT_TRUE(JS_IsAccessor(&d));
  EXPECT_EQ(d.flags, uint32_t(JS_PROPERTY_CONFIGURABLE));
  // The accessor object keeps the getter in internal slot 0 as a value of kind KIND_ACCESSOR.
  EXPECT_EQ(JS_GetInternalSlot(d.obj, 0)->kind, uint32_t(KIND_ACCESSOR));
  EXPECT_EQ(JS_GetInternalSlot(d.obj, 0)->obj, getter);

  // Defined on an object: reads call the getter, and the undefined setter
  // counts as missing.
  KKObjectBase* o = NewPlain();
  // The descriptor value can be stored directly through the object's put callback.
  EXPECT_EQ(o->put_callback(o, "x", &d, false), JS_PUT_DONE);
  EXPECT_EQ(GetNumber(o, "x"), 7);
  EXPECT_FALSE(JS_CanPut(o, "x"));

  RValue back = Undefined();
  JS_FromPropertyDescriptor(&back, &d);
  EXPECT_EQ(Own(back.obj, "get").obj, getter);
  // The missing setter converts back as an object value with a null pointer rather than undefined.
  EXPECT_EQ(Own(back.obj, "set").kind, uint32_t(KIND_OBJECT));
  EXPECT_EQ(Own(back.obj, "set").obj, nullptr);

  // Each of the next three conversions fails with 1: a get that is not callable, a descriptor
  // mixing value and get, and a value that is not an object; d is reused for each.
  KKObjectBase* bad_getter = NewPlain();
  Define(bad_getter, "get", Real(5), JS_PROPERTY_DEFAULT);
  RValue bad_value = ObjectValue(bad_getter);
  EXPECT_EQ(JS_ToPropertyDescriptor(&d, &bad_value), 1);
  KKObjectBase* mixed = NewPlain();
  Define(mixed, "value", Real(1), JS_PROPERTY_DEFAULT);
  Define(mixed, "get", ObjectValue(getter), JS_PROPERTY_DEFAULT);
  RValue mixed_value = ObjectValue(mixed);
  EXPECT_EQ(JS_ToPropertyDescriptor(&d, &mixed_value), 1);
  RValue number = Real(1);
  EXPECT_EQ(JS_ToPropertyDescriptor(&d, &number), 1);
}

TEST_F(JSObjectTest, StringMembersKeepTheirCounts) {
  KKObjectBase* o = NewPlain();
  RValue text = String("shared");
  Define(o, "s", text, JS_PROPERTY_DEFAULT);
  // Count 2: the local text plus the stored member.
  EXPECT_EQ(text.str->ref_count, 2);
  RValue read;
  JS_Get(o, &read, "s");
  EXPECT_EQ(read.str, text.str);
  // A read shares the stored string and takes one more count, which freeing the read gives back.
  EXPECT_EQ(text.str->ref_count, 3);
  RValue_Free(&read);
  // Writing the same text again changes nothing.
  RValue same = text;
  // Same text and flags as stored; after the put the count is back to 2, so the write kept no
  // extra reference.
  same.flags = JS_PROPERTY_DEFAULT;
  JS_PutProperty(o, &same, "s", false);
  EXPECT_EQ(text.str->ref_count, 2);
  RValue out;
  JS_Object_Delete(o, &out, "s", false);
  // Deleting the member drops its count, leaving only the local one that the last free releases.
  EXPECT_EQ(text.str->ref_count, 1);
  RValue_Free(&text);
}

}  // namespace
