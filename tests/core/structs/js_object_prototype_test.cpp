/*
 * Tests the Object constructor's functions and the methods of Object.prototype, reading flags and
 * members straight off the objects they return. The fixture builds the standard objects and
 * fetches Object from the global object. Fn calls a function stored on the constructor; Method
 * calls an Object.prototype member with an explicit receiver. ABC builds the shared sample object,
 * whose two enumerable members and one hidden member let listing, freezing and sealing be told
 * apart.
 */
#include "runner/core/structs/js_object_prototype.h"

#include <algorithm>

#include "language_test_support.h"
#include "tests/support/standard_objects.h"

namespace {

using namespace language_test;

class ObjectPrototypeTest : public LanguageTest {
 protected:
  void SetUp() override {
    LanguageTest::SetUp();
    g_GameHeaderFlags.object_runtime = true;
    g_GameHeaderFlags.bytecode_format = 17;
    InitStandardObjects();
    object = GlobalMember("Object");
    ASSERT_NE(object, nullptr);
  }

  RValue Fn(const char* name, std::vector<RValue> args) { return CallMember(object, name, args); }
  // self becomes the receiver, so a prototype method can be aimed at any object, including objects
  // that do not inherit from Object.prototype.
  static RValue Method(KKObjectBase* self, const char* name, std::vector<RValue> args = {}) {
    return CallMember(g_JSObjectPrototype, name, args, self);
  }

  // A plain object with a, b (enumerable) and c (not enumerable).
  static KKObjectBase* ABC() {
    KKObjectBase* o = NewPlain();
    Define(o, "a", Real(1), JS_PROPERTY_DEFAULT);
    Define(o, "b", Real(2), JS_PROPERTY_DEFAULT);
    Define(o, "c", Real(3), JS_PROPERTY_HIDDEN);
    return o;
  }

  KKObjectBase* object = nullptr;
};

TEST_F(ObjectPrototypeTest, SetUpLinksTheChainsAndPublishesTheConstructor) {
  EXPECT_EQ(object, g_JSObjectConstructor);
  EXPECT_EQ(g_JSFunctionPrototype->prototype, g_JSObjectPrototype);
  // Object.prototype ends every chain: its own link is null.
  EXPECT_EQ(g_JSObjectPrototype->prototype, nullptr);
  EXPECT_STREQ(g_JSObjectPrototype->class_name, "[[Object]]");
  EXPECT_EQ(MemberObject(g_JSObjectPrototype, "constructor"), object);
  EXPECT_EQ(JS_GetInternalSlot(object, JS_INTERNAL_SLOT_0)->obj, g_JSObjectPrototype);
  // The constructor and its functions record their declared argument counts as length.
  EXPECT_EQ(object->FindMemberByName("length")->real, 1);
  EXPECT_EQ(MemberObject(object, "keys")->FindMemberByName("length")->real, 1);
  EXPECT_EQ(MemberObject(object, "defineProperty")->FindMemberByName("length")->real, 3);
}

TEST_F(ObjectPrototypeTest, CreateMakesAnObjectOfThePrototypeWithFixedProperties) {
  KKObjectBase* p = NewPlain();
  KKObjectBase* props = NewPlain();
  KKObjectBase* a = NewPlain();
  Define(a, "value", Real(1), JS_PROPERTY_DEFAULT);
  Define(props, "a", ObjectValue(a), JS_PROPERTY_DEFAULT);
  RValue made = Fn("create", {ObjectValue(p), ObjectValue(props)});
  ASSERT_EQ(RValue_Kind(&made), KIND_OBJECT);
  EXPECT_EQ(made.obj->prototype, p);
  RValue own = Own(made.obj, "a");
  EXPECT_EQ(own.real, 1);
  // A descriptor that gives only a value leaves all of the low three flag bits clear on the new
  // member.
  EXPECT_EQ(own.flags & 7, 0u);
  // The properties land on the new object only, never on its prototype.
  EXPECT_FALSE(p->HasMember("a"));

  RValue bare = Fn("create", {Null()});
  EXPECT_EQ(bare.obj->prototype, nullptr);
  // Calls pad their arguments with undefined: nothing to define.
  RValue padded = Fn("create", {ObjectValue(p), Undefined()});
  EXPECT_EQ(padded.obj->prototype, p);
}

TEST_F(ObjectPrototypeTest, FunctionsThatRequireAnObjectRaiseTheTypeError) {
  for (const char* name : {"create", "keys", "getPrototypeOf", "freeze", "isFrozen",
                           "defineProperty", "preventExtensions", "isExtensible"}) {
    SCOPED_TRACE(name);
    // Each listed function throws the generic TypeError when handed a number in place of an
    // object.
    Thrown t = ThrownBy([&] { Fn(name, {Real(5)}); });
    EXPECT_EQ(t.name, "TypeError");
    EXPECT_EQ(t.message, "NoMessage");
  }
}

TEST_F(ObjectPrototypeTest, KeysAndOwnNamesListEnumerableOrEveryMember) {
  KKObjectBase* o = ABC();
  RValue keys = Fn("keys", {ObjectValue(o)});
  std::vector<std::string> texts = ElementTexts(keys);
  // Sorted first, so the check does not depend on the order of the members.
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"a", "b"}));
  RValue names = Fn("getOwnPropertyNames", {ObjectValue(o)});
  EXPECT_EQ(ElementCount(names), 3);
  // The array made by keys stores its elements with the default property flags.
  EXPECT_EQ(JS_Array_GetStore(keys.obj)->slots[0].flags, uint32_t(JS_PROPERTY_DEFAULT));
}

TEST_F(ObjectPrototypeTest, KeysOfAnArrayListNamedMembersThenIndices) {
  RValue array = Undefined();
  RValue items[] = {Real(10), Real(20)};
  JS_Array_Construct(array, nullptr, nullptr, 2, items);
  // Enumerable, as an array literal writes them.
  KKObjectBase* store = JS_Array_GetStore(array.obj);
  // keys lists only enumerable members, so the slots are given the flags an array literal writes.
  // The expected order below is unsorted: named members come first, then indices.
  for (int32_t i = 0; i < 2; ++i) store->slots[i].flags = JS_PROPERTY_DEFAULT;
  Define(array.obj, "tag", Real(1), JS_PROPERTY_DEFAULT);
  RValue keys = Fn("keys", {array});
  EXPECT_EQ(ElementTexts(keys), (std::vector<std::string>{"tag", "0", "1"}));
}

TEST_F(ObjectPrototypeTest, FrozenObjectsRefuseDefinitions) {
  KKObjectBase* o = ABC();
  RValue frozen = Fn("freeze", {ObjectValue(o)});
  // freeze returns the same object it was given, not a copy.
  EXPECT_EQ(frozen.obj, o);
  EXPECT_FALSE(o->IsExtensible());
  // Freezing clears every low flag bit except enumerable: a keeps only that bit, and the hidden c
  // keeps none.
  EXPECT_EQ(Own(o, "a").flags & 7, uint32_t(JS_PROPERTY_ENUMERABLE));
  EXPECT_EQ(Own(o, "c").flags & 7, 0u);
  EXPECT_EQ(RValue_ToBool(&(frozen = Fn("isFrozen", {ObjectValue(o)}))), true);

  KKObjectBase* d = NewPlain();
  Define(d, "value", Real(9), JS_PROPERTY_DEFAULT);
  Thrown t = ThrownBy([&] { Fn("defineProperty", {ObjectValue(o), String("a"), ObjectValue(d)}); });
  EXPECT_EQ(t.name, "TypeError");
  EXPECT_EQ(t.message, "NoMessage");
  // The refused definition leaves a's old value in place.
  EXPECT_EQ(Own(o, "a").real, 1);
}

// isSealed and isFrozen look at enumerable members only.
TEST_F(ObjectPrototypeTest, SealAndFreezeTestsSkipMembersThatAreNotEnumerable) {
  KKObjectBase* o = NewPlain();
  // hidden is writable but not enumerable, so the tests ignore it; shown is enumerable and not
  // writable.
  Define(o, "hidden", Real(1), JS_PROPERTY_WRITABLE);
  Define(o, "shown", Real(1), JS_PROPERTY_ENUMERABLE);
  RValue v = Fn("isFrozen", {ObjectValue(o)});
  EXPECT_EQ(RValue_Kind(&v), KIND_BOOL);
  EXPECT_FALSE(RValue_ToBool(&v));  // still extensible
  Fn("preventExtensions", {ObjectValue(o)});
  v = Fn("isFrozen", {ObjectValue(o)});
  EXPECT_TRUE(RValue_ToBool(&v));
  v = Fn("isSealed", {ObjectValue(o)});
  EXPECT_TRUE(RValue_ToBool(&v));

  KKObjectBase* s = ABC();
  // seal stops extension but keeps a and b writable, which is why the object counts as sealed but
  // not frozen.
  Fn("seal", {ObjectValue(s)});
  v = Fn("isSealed", {ObjectValue(s)});
  EXPECT_TRUE(RValue_ToBool(&v));
  v = Fn("isFrozen", {ObjectValue(s)});
  EXPECT_FALSE(RValue_ToBool(&v));  // a and b stay writable
  EXPECT_EQ(Own(s, "a").flags & 7, uint32_t(JS_PROPERTY_ENUMERABLE | JS_PROPERTY_WRITABLE));
}

TEST_F(ObjectPrototypeTest, DefinePropertiesDefinesNothingWhenADescriptorIsWrong) {
  KKObjectBase* o = NewPlain();
  KKObjectBase* props = NewPlain();
  KKObjectBase* good = NewPlain();
  Define(good, "value", Real(1), JS_PROPERTY_DEFAULT);
  Define(props, "good", ObjectValue(good), JS_PROPERTY_DEFAULT);
  Define(props, "bad", Real(3), JS_PROPERTY_DEFAULT);
  // One descriptor that is a number, not an object, fails the whole call: no member is defined,
  // not even good.
  Thrown t = ThrownBy([&] { Fn("defineProperties", {ObjectValue(o), ObjectValue(props)}); });
  EXPECT_EQ(t.name, "TypeError");
  EXPECT_FALSE(o->HasMember("good"));
}

TEST_F(ObjectPrototypeTest, DescriptorsAndPrototypesReadBack) {
  KKObjectBase* o = ABC();
  // The hidden member c still yields a descriptor holding its value.
  RValue d = Fn("getOwnPropertyDescriptor", {ObjectValue(o), String("c")});
  ASSERT_EQ(RValue_Kind(&d), KIND_OBJECT);
  EXPECT_EQ(Own(d.obj, "value").real, 3);
  RValue none = Fn("getOwnPropertyDescriptor", {ObjectValue(o), String("zz")});
  EXPECT_EQ(RValue_Kind(&none), KIND_UNDEFINED);
  RValue p = Fn("getPrototypeOf", {ObjectValue(o)});
  EXPECT_EQ(p.obj, g_JSObjectPrototype);
  RValue root = Fn("getPrototypeOf", {ObjectValue(g_JSObjectPrototype)});
  // At the root, getPrototypeOf returns an object-kind value with a null object, not a null-kind
  // value.
  EXPECT_EQ(RValue_Kind(&root), KIND_OBJECT);
  EXPECT_EQ(root.obj, nullptr);
}

TEST_F(ObjectPrototypeTest, ObjectCalledAndConstructed) {
  // With no argument, Object returns a new plain object, whether it is called or constructed.
  RValue plain = CallMember(g_JSGlobalObject, "Object", {});
  ASSERT_EQ(RValue_Kind(&plain), KIND_OBJECT);
  EXPECT_STREQ(plain.obj->class_name, "Object");
  KKObjectBase* o = NewPlain();
  RValue same = Construct(object, {ObjectValue(o)});
  // An object argument comes back unchanged, while numbers and booleans are wrapped in Number and
  // Boolean objects.
  EXPECT_EQ(same.obj, o);
  RValue number = Construct(object, {Real(5)});
  EXPECT_STREQ(number.obj->class_name, "Number");
  RValue boolean = CallMember(g_JSGlobalObject, "Object", {Bool(true)});
  EXPECT_STREQ(boolean.obj->class_name, "Boolean");
  // A null argument gives a fresh plain object.
  RValue fresh = Construct(object, {Null()});
  EXPECT_STREQ(fresh.obj->class_name, "Object");
}

TEST_F(ObjectPrototypeTest, PrototypeMethods) {
  KKObjectBase* o = NewPlain();
  Define(o, "u", Undefined(), JS_PROPERTY_DEFAULT);
  Define(o, "e", Real(1), JS_PROPERTY_DEFAULT);
  Define(o, "h", Real(1), JS_PROPERTY_HIDDEN);

  // propertyIsEnumerable returns a number, 0 or 1, rather than a bool. A member holding undefined
  // gives 0 even though it was defined with the default flags.
  RValue v = Method(o, "propertyIsEnumerable", {String("u")});
  EXPECT_EQ(RValue_Kind(&v), KIND_NUMBER);
  EXPECT_EQ(v.real, 0);
  v = Method(o, "propertyIsEnumerable", {String("e")});
  EXPECT_EQ(RValue_Kind(&v), KIND_NUMBER);
  EXPECT_EQ(v.real, 1);
  v = Method(o, "propertyIsEnumerable", {String("h")});
  EXPECT_EQ(v.real, 0);

  v = Method(o, "hasOwnProperty", {String("h")});
  EXPECT_TRUE(RValue_ToBool(&v));
  // Only own members count; toString, inherited from the prototype, does not.
  v = Method(o, "hasOwnProperty", {String("toString")});
  EXPECT_FALSE(RValue_ToBool(&v));

  // A non-object argument makes isPrototypeOf return the number 0, while an object argument gives
  // a bool.
  v = Method(g_JSObjectPrototype, "isPrototypeOf", {String("x")});
  EXPECT_EQ(RValue_Kind(&v), KIND_NUMBER);
  EXPECT_EQ(v.real, 0);
  KKObjectBase* child = NewPlain();
  child->prototype = o;
  v = Method(o, "isPrototypeOf", {ObjectValue(child)});
  EXPECT_EQ(RValue_Kind(&v), KIND_BOOL);
  EXPECT_TRUE(RValue_ToBool(&v));
  // An object is not a prototype of itself.
  v = Method(o, "isPrototypeOf", {ObjectValue(o)});
  EXPECT_FALSE(RValue_ToBool(&v));

  v = Method(o, "valueOf");
  EXPECT_EQ(v.obj, o);
}

TEST_F(ObjectPrototypeTest, ToStringNamesTheClass) {
  struct Row {
    KKObjectBase* self;
    const char* text;
  };
  RValue array = Undefined();
  JS_Array_Construct(array, nullptr, nullptr, 0, nullptr);
  // The text is "[object " + class_name + "]", so the global object's class name is fixed first to
  // make its row predictable.
  g_JSGlobalObject->class_name = "Object";
  for (const Row& row : {Row{g_JSGlobalObject, "[object Object]"},
                         Row{array.obj, "[object Array]"},
                         Row{g_JSObjectPrototype, "[object [[Object]]]"}}) {
    RValue text = Method(row.self, "toString");
    EXPECT_EQ(TextOf(text), row.text);
    RValue_Free(&text);
  }
  // toLocaleString finds toString along the chain and calls it.
  RValue text = Method(NewPlain(), "toLocaleString");
  EXPECT_EQ(TextOf(text), "[object Object]");
  RValue_Free(&text);
  KKObjectBase* odd = NewPlain();
  Define(odd, "toString", Real(1), JS_PROPERTY_DEFAULT);
  // toString is found here but holds a number, and calling it throws a TypeError.
  Thrown t = ThrownBy([&] { Method(odd, "toLocaleString"); });
  EXPECT_EQ(t.name, "TypeError");
}

}  // namespace
