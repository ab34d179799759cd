/*
 * Tests how script methods are built. A builtin row reached by number becomes referenced, a method
 * value wraps a compiled function in a script reference, converting it to text names it, and the
 * methods of one script share a static struct that is also reachable by script id. MethodTest sets
 * the code-chunk flag before each test. Afterwards it frees the scripts, resets the header flags
 * and shuts down the collector, so every test loads its own table through CompiledScripts. Static
 * objects are found only through script ids starting at 100000, never through plain indices.
 */
#include "runner/core/script/method.h"

#include <gtest/gtest.h>

#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/script_ref.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/script_table.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_object.h"
#include "tests/core/script/script_test_support.h"
#include "tests/support/collected_test.h"

namespace {

// CompiledScripts binds ScriptFoo and ScriptMaker to scripts 0 and 1, so method creation finds a
// script for them by address. Unlisted is bound to no script, which is the case the last check
// covers. All three return the result untouched.
RValue& ScriptFoo(CInstance*, CInstance*, RValue& result, int32_t, RValue**) { return result; }
RValue& ScriptMaker(CInstance*, CInstance*, RValue& result, int32_t, RValue**) { return result; }
RValue& Unlisted(CInstance*, CInstance*, RValue& result, int32_t, RValue**) { return result; }

class MethodTest : public test_support::CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    // Script_Load reads the second word of each record as a code index only when this flag is set;
    // otherwise it reads the word as source text.
    g_GameHeaderFlags.has_code_chunk = true;
  }
  void TearDown() override {
    script_test::FreeScriptsQuietly();
    // Putting back default flags keeps one test's settings from reaching the next.
    g_GameHeaderFlags = GameHeaderFlags{};
    GC_Shutdown();
    test_support::ClearRememberedSets();
    CollectedTest::TearDown();
  }
};

void Builtin(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}
// Accepts every name, so Code_Function_AnyReferenced asks whether any row at all is referenced.
bool AnyName(const char*) { return true; }

// A builtin row made callable from its number may be called by code.
TEST_F(MethodTest, ABuiltinMadeCallableFromItsNumberIsMarkedReferenced) {
  // Emptying the builtin table first makes "probe" row 0, the number passed to
  // Method_CreateForIndex below.
  Code_Function_Free();
  Code_Function_Register("probe", Builtin, 0, false);
  EXPECT_FALSE(Code_Function_AnyReferenced(AnyName));
  RValue method;
  RValue_SetUndefined(&method);
  Method_CreateForIndex(&method, 0, nullptr);
  EXPECT_EQ(RValue_Kind(&method), KIND_OBJECT);
  EXPECT_TRUE(Code_Function_AnyReferenced(AnyName));
  RValue_Free(&method);
  Code_Function_Free();
}

// Scripts: 0 "vsl_Script_foo" (code 0), 1 "vsl_Script_maker" (a constructor,
// code 1), bound to ScriptFoo and ScriptMaker.
struct CompiledScripts {
  script_test::ImageBuilder b;
  // The high bit of the second code word marks the constructor, and the rest gives code 1. The
  // chunk size 12 covers the list: a count and two record offsets.
  uint32_t chunk = b.ScriptChunk({{"vsl_Script_foo", 0}, {"vsl_Script_maker", 0x80000001}});
  CompiledCodeRow rows[2] = {{"vsl_Script_foo", ScriptFoo, nullptr},
                             {"vsl_Script_maker", ScriptMaker, nullptr}};
  bool Load(const script_test::ExactImage& image) {
    if (!Script_Load(image.Image(), chunk, 12)) return false;
    // The compiled entries are attached by hand because these tests never call Script_Prepare.
    Script_Get(0)->compiled_entry = &rows[0];
    Script_Get(1)->compiled_entry = &rows[1];
    return true;
  }
};

// Reads a method value's object as a script reference; this only makes sense once the value holds
// one.
CScriptRef* MethodOf(const RValue& v) { return static_cast<CScriptRef*>(v.obj); }

TEST_F(MethodTest, TextNamesTheMethodWhenItHasAName) {
  RValue v;
  RValue_SetUndefined(&v);
  RValue_SetNewScriptRef(&v);
  RValue text;
  RValue_SetUndefined(&text);
  // Before a name is set, the text is just "function".
  ScriptRef_ToString(&text, v.obj);
  EXPECT_STREQ(text.str->text, "function");
  MethodOf(v)->name = "vsl_Script_foo";
  ScriptRef_ToString(&text, v.obj);
  ASSERT_EQ(RValue_Kind(&text), KIND_STRING);
  EXPECT_STREQ(text.str->text, "function vsl_Script_foo");
  RValue_Free(&text);
}

TEST_F(MethodTest, MethodsOfOneScriptShareItsStaticStruct) {
  CompiledScripts scripts;
  script_test::ExactImage image(scripts.b);
  ASSERT_TRUE(scripts.Load(image));
  KKObjectBase* self = test_support::NewStruct();

  RValue a, b;
  RValue_SetUndefined(&a);
  RValue_SetUndefined(&b);
  RValue_SetMethod(&a, ScriptFoo, JS_AsSelf(self));
  // With no self given, bound_self stays unset, as the check on b shows.
  RValue_SetMethod(&b, ScriptFoo, nullptr);
  ASSERT_EQ(a.kind, uint32_t(KIND_OBJECT));
  ASSERT_EQ(a.obj->object_kind, OBJECT_KIND_SCRIPTREF);
  EXPECT_EQ(ScriptRef_GetCompiled(MethodOf(a)), ScriptFoo);
  EXPECT_EQ(MethodOf(a)->bound_self.kind, uint32_t(KIND_OBJECT));
  EXPECT_EQ(MethodOf(a)->bound_self.obj, self);
  EXPECT_EQ(RValue_Kind(&MethodOf(b)->bound_self), KIND_UNSET);
  EXPECT_EQ(MethodOf(a)->flags & OBJECT_FLAG_CONSTRUCTOR, 0);

  // The first method of a script creates its static struct; later methods of the same script reuse
  // it.
  KKObjectBase* shared = MethodOf(a)->static_struct;
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(MethodOf(b)->static_struct, shared);
  // Script id 100000 is script 0, so the id lookup returns the same struct the methods hold.
  EXPECT_EQ(Script_GetStaticObject(100000), shared);
  EXPECT_STREQ(shared->class_name, "vsl_Script_foo");
  EXPECT_EQ(shared->prototype, nullptr);
  EXPECT_EQ(shared->get_callback, JS_Object_Get);
  RValue* to_string = shared->FindMemberByName("toString");
  ASSERT_NE(to_string, nullptr);
  EXPECT_EQ(to_string->flags, uint32_t(JS_PROPERTY_HIDDEN));
  EXPECT_TRUE(JS_IsFunctionObject(to_string->obj));

  // A constructor script marks its methods; its static struct is its own.
  RValue c;
  RValue_SetUndefined(&c);
  RValue_SetMethod(&c, ScriptMaker, nullptr);
  EXPECT_NE(MethodOf(c)->flags & OBJECT_FLAG_CONSTRUCTOR, 0);
  // ScriptMaker's script has the constructor bit, so it gets the flag and a static struct separate
  // from script 0's.
  EXPECT_NE(MethodOf(c)->static_struct, shared);
  EXPECT_EQ(Script_GetStaticObject(100001), MethodOf(c)->static_struct);

  // A function that no script names gets no static struct.
  RValue d;
  RValue_SetUndefined(&d);
  RValue_SetMethod(&d, Unlisted, nullptr);
  EXPECT_EQ(MethodOf(d)->static_struct, nullptr);
}

TEST_F(MethodTest, StaticObjectLookupNeedsAScriptNumber) {
  CompiledScripts scripts;
  script_test::ExactImage image(scripts.b);
  ASSERT_TRUE(scripts.Load(image));
  // -1 and 0 are plain indices rather than ids, 99999 is below the id range, and 100002 is past
  // the two loaded scripts.
  for (int32_t index : {-1, 0, 99999, 100002}) {
    EXPECT_EQ(Script_GetStaticObject(index), nullptr) << index;
  }
  KKObjectBase* first = Script_GetStaticObject(100000);
  ASSERT_NE(first, nullptr);
  // A second lookup returns the same struct instead of creating another one.
  EXPECT_EQ(Script_GetStaticObject(100000), first);
}

TEST_F(MethodTest, StaticStructsArePermanentDefaultNamedStructs) {
  // StaticObject_Create registers into this container; Find returning 0 or more shows it is there.
  g_pObjectContainer = new GCObjectContainer();
  KKObjectBase* s = StaticObject_Create();
  EXPECT_GE(g_pObjectContainer->objects.Find(s), 0);
  EXPECT_EQ(s->object_kind, OBJECT_KIND_STRUCT);
  EXPECT_STREQ(s->class_name, "[[Method]]");
  EXPECT_TRUE(s->IsExtensible());
  EXPECT_NE(s->FindMemberByName("toString"), nullptr);
}

}  // namespace
