/*
 * Tests plain structs, objects allocated in the struct pool and linked to the shared plain-struct
 * prototype, and their default text. NewStruct makes each object and TextOfStruct runs
 * Struct_ToString on it. The tests check the prototype's shape, the member listing and the quoting
 * of nested texts. They also check the marking of cycles, including that the visit marks used to
 * find them are reset once the text is built.
 */
#include "runner/core/structs/js_conversions.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_object.h"
#include "structs_test_support.h"

namespace {

using namespace structs_test;

using JSStructTest = CurrentFormatTest<StructsTest>;

// Each call links the new object to the same prototype, g_JSPlainStructPrototype.
KKObjectBase* NewStruct() {
  KKObjectBase* s = KKObjectBase_AllocPooled(0, KIND_UNSET, OBJECT_KIND_STRUCT, false);
  Struct_InitObjectPrototype(s);
  return s;
}

// Frees the runtime result and returns its text as a std::string.
std::string TextOfStruct(KKObjectBase* s) {
  RValue result = Undefined();
  Struct_ToString(&result, s);
  std::string text = TextOf(result);
  RValue_Free(&result);
  return text;
}

TEST_F(JSStructTest, PlainStructsShareOnePrototypeWithAStructText) {
  KKObjectBase* a = NewStruct();
  KKObjectBase* b = NewStruct();
  EXPECT_TRUE(JS_HasClass(a, "Object"));
  EXPECT_EQ(a->put_callback, JS_Object_Put);
  ASSERT_NE(a->prototype, nullptr);
  EXPECT_EQ(a->prototype, b->prototype);
  EXPECT_EQ(a->prototype, g_JSPlainStructPrototype);
  KKObjectBase* prototype = a->prototype;
  // The prototype has class "[[Object]]", ends the chain and has no put callback, unlike the
  // structs that use it.
  EXPECT_TRUE(JS_HasClass(prototype, "[[Object]]"));
  EXPECT_EQ(prototype->prototype, nullptr);
  EXPECT_EQ(prototype->put_callback, nullptr);
  // toString sits on the prototype as a hidden, callable member.
  RValue to_string = Own(prototype, "toString");
  EXPECT_EQ(to_string.flags, uint32_t(JS_PROPERTY_HIDDEN));
  EXPECT_TRUE(JS_IsCallable(&to_string));

  // ToString goes through the inherited "toString".
  Define(a, "a", Real(1), JS_PROPERTY_DEFAULT);
  RValue value = ObjectValue(a);
  RValue text;
  ASSERT_EQ(JS_ToString(&text, &value), JS_STATUS_OK);
  EXPECT_EQ(TextOf(text), "{ a : 1 }");
  RValue_Free(&text);
}

TEST_F(JSStructTest, TextListsOwnMembersInMapOrder) {
  KKObjectBase* s = NewStruct();
  // An empty struct prints its braces with two spaces between.
  EXPECT_EQ(TextOfStruct(s), "{  }");
  Define(s, "a", Real(1), JS_PROPERTY_DEFAULT);
  EXPECT_EQ(TextOfStruct(s), "{ a : 1 }");
  Define(s, "u", Undefined(), JS_PROPERTY_DEFAULT);
  RValue text = String("hi");
  Define(s, "t", text, JS_PROPERTY_DEFAULT);
  RValue_Free(&text);
  Define(s, "gone", Real(2), JS_PROPERTY_DEFAULT);
  RValue out;
  JS_Object_Delete(s, &out, "gone", false);

  // Member order follows the internal map, so each entry is found by search rather than by
  // position. The deleted member must not appear.
  std::string result = TextOfStruct(s);
  EXPECT_NE(result.find("a : 1"), std::string::npos) << result;
  EXPECT_NE(result.find("u : undefined"), std::string::npos) << result;
  EXPECT_NE(result.find("t : hi"), std::string::npos) << result;
  EXPECT_EQ(result.find("gone"), std::string::npos) << result;
  EXPECT_EQ(result.substr(0, 2), "{ ");
  EXPECT_EQ(result.substr(result.size() - 2), " }");
}

TEST_F(JSStructTest, NestedStructsAreWrittenAndRecursionIsMarked) {
  KKObjectBase* inner = NewStruct();
  Define(inner, "c", Real(1), JS_PROPERTY_DEFAULT);
  KKObjectBase* outer = NewStruct();
  Define(outer, "b", ObjectValue(inner), JS_PROPERTY_DEFAULT);
  EXPECT_EQ(TextOfStruct(outer), "{ b : { c : 1 } }");

  // Texts are quoted inside a nested struct only.
  KKObjectBase* with_text = NewStruct();
  RValue text = String("x");
  Define(with_text, "s", text, JS_PROPERTY_DEFAULT);
  RValue_Free(&text);
  EXPECT_EQ(TextOfStruct(with_text), "{ s : x }");
  KKObjectBase* holder = NewStruct();
  Define(holder, "h", ObjectValue(with_text), JS_PROPERTY_DEFAULT);
  EXPECT_EQ(TextOfStruct(holder), "{ h : { s : \"x\" } }");

  // A struct that holds itself writes the warning text, quoted, in place of the repeat instead of
  // recursing.
  KKObjectBase* selfish = NewStruct();
  Define(selfish, "me", ObjectValue(selfish), JS_PROPERTY_DEFAULT);
  EXPECT_EQ(TextOfStruct(selfish), "{ me : \"Warning: recursive struct found\" }");

  // A cycle through another struct ends at the first repeat.
  KKObjectBase* p = NewStruct();
  KKObjectBase* r = NewStruct();
  Define(p, "q", ObjectValue(r), JS_PROPERTY_DEFAULT);
  Define(r, "p", ObjectValue(p), JS_PROPERTY_DEFAULT);
  EXPECT_EQ(TextOfStruct(p), "{ q : { p : \"Warning: recursive struct found\" } }");
  // The visit marks used to detect the cycle are back at 0 after the text is built, so a later
  // text starts from unmarked objects.
  EXPECT_EQ(p->visit_stamp, 0);
  EXPECT_EQ(r->visit_stamp, 0);
}

}  // namespace
