/*
 * Checks the type-test, conversion, method and weak-reference builtins by calling them by name and
 * comparing the numbers or kind names they return. Each test sets has_code_chunk and refills a
 * cleared builtin table. TearDown releases the table and loaded scripts, resets the header flags,
 * shuts the collector down and clears the remembered sets. CompiledScript builds a one-script
 * image whose script 0 is bound to ScriptFoo, which lets method tests name script index 100000.
 * Counted gives each call its own copy, so the test's array or method value stays alive until it
 * is freed at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "runner/core/foundation/array.h"
#include "runner/core/foundation/array_edit.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/core/foundation/script_ref.h"
#include "runner/core/script/builtins_math.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/compiled_link.h"
#include "runner/core/script/script_table.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/weak_ref.h"
#include "tests/core/script/script_test_support.h"
#include "tests/support/builtin_call.h"
#include "tests/support/collected_test.h"
#include "tests/support/runtime_test_support.h"

namespace {

using test_support::CallReal;
using test_support::CallRow;
using test_support::ObjectValue;
using test_support::Real;
using test_support::String;

// Stub compiled body for script 0. It hands back result untouched, since these tests only need the
// script to exist.
RValue& ScriptFoo(CInstance*, CInstance*, RValue& result, int32_t, RValue**) { return result; }

// Stub native routine used to build function objects that name no builtin row.
void NativeRoutine(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

// Copies through RValue_CopyConstruct rather than by plain struct copy, so a builtin that frees
// its argument does not release the value the test still holds.
RValue Counted(const RValue& v) {
  RValue copy;
  RValue_CopyConstruct(&copy, &v);
  return copy;
}

class TypeBuiltinsTest : public test_support::CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    g_GameHeaderFlags.has_code_chunk = true;
    Code_Function_Free();
    Function_Math_Register();
  }
  // Scripts and the function table are released first. The flags then go back to their defaults,
  // and the collector is shut down with new objects set back to generation 0, so no collector
  // state carries into the next test.
  void TearDown() override {
    Code_Function_Free();
    script_test::FreeScriptsQuietly();
    g_GameHeaderFlags = GameHeaderFlags{};
    GC_Shutdown();
    GC_SetNewObjectGeneration(0);
    test_support::ClearRememberedSets();
    CollectedTest::TearDown();
  }
  // A string result gives its text and any other kind gives its kind name, so results such as
  // "undefined" or "bool" can be checked as text.
  static std::string Text(const char* name, std::initializer_list<RValue> values) {
    RValue result = CallRow(name, values);
    std::string text = RValue_Kind(&result) == KIND_STRING ? test_support::TextOf(result)
                                                           : RValue_KindName(&result);
    RValue_Free(&result);
    return text;
  }
};

// Script 0 "vsl_Script_foo" bound to ScriptFoo.
struct CompiledScript {
  script_test::ImageBuilder b;
  uint32_t chunk = b.ScriptChunk({{"vsl_Script_foo", 0}});
  CompiledCodeRow row = {"vsl_Script_foo", ScriptFoo, nullptr};
  // Loads the image's script chunk, then points script 0 at row so that calls through it reach
  // ScriptFoo. A false return means Script_Load failed and nothing was bound.
  bool Load(const script_test::ExactImage& image) {
    if (!Script_Load(image.Image(), chunk, 8)) return false;
    Script_Get(0)->compiled_entry = &row;
    return true;
  }
};

// A bit set above the kind makes is_real false but leaves is_numeric true, so is_real compares the
// whole kind word while is_numeric does not. is_numeric accepts int32, int64 and bool, but not
// undefined.
TEST_F(TypeBuiltinsTest, KindTestsCompareTheWholeKindWord) {
  struct Case {
    const char* builtin;
    RValue value;
    double expected;
  };
  RValue flagged = Real(1);
  flagged.kind |= 0x1000000;
  const Case cases[] = {
      {"is_real", Real(5), 1},           {"is_real", test_support::Int32(5), 0},
      {"is_numeric", test_support::Int32(5), 1}, {"is_numeric", test_support::Bool(true), 1},
      {"is_numeric", test_support::Int64(2), 1}, {"is_numeric", test_support::Undefined(), 0},
      {"is_bool", test_support::Bool(false), 1}, {"is_int32", test_support::Int32(0), 1},
      {"is_int64", test_support::Int64(0), 1},   {"is_ptr", test_support::OfKind(KIND_PTR), 1},
      {"is_vec3", test_support::OfKind(KIND_VEC3), 1},
      {"is_vec4", test_support::OfKind(KIND_VEC4), 1},
      {"is_undefined", test_support::Undefined(), 1}, {"is_undefined", Real(0), 0},
      {"is_real", flagged, 0},           {"is_numeric", flagged, 1},
      {"is_matrix", test_support::OfKind(KIND_VEC44), 1},
      {"is_struct", Real(1), 0},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(CallReal(k.builtin, {k.value}), k.expected) << k.builtin << " of kind " << k.value.kind;
  }
  RValue text = String("a");
  EXPECT_EQ(CallReal("is_string", {text}), 1);
  // The array value is built by hand around a fresh array, and Counted keeps the test's reference
  // until the RValue_Free at the end.
  RValue array = test_support::OfKind(KIND_ARRAY);
  array.arr = Array_New();
  EXPECT_EQ(CallReal("is_array", {Counted(array)}), 1);
  EXPECT_EQ(CallReal("is_struct", {ObjectValue(test_support::NewStruct())}), 1);
  // A null object value is not a struct.
  EXPECT_EQ(CallReal("is_struct", {ObjectValue(nullptr)}), 0);
  RValue_Free(&array);
}

// is_matrix needs exactly 16 items, each a number. An int64 item still counts and a bool item
// fails it. Once the bool is replaced, shrinking the array to 15 items fails it again.
TEST_F(TypeBuiltinsTest, MatricesAreSixteenNumbers) {
  RValue array = test_support::OfKind(KIND_ARRAY);
  array.arr = Array_New();
  Array_Resize(array.arr, 16);
  RValue_SetInt64(&array.arr->items[3], 7);
  EXPECT_EQ(CallReal("is_matrix", {Counted(array)}), 1);
  RValue_SetBool(&array.arr->items[5], true);
  EXPECT_EQ(CallReal("is_matrix", {Counted(array)}), 0);
  RValue_SetReal(&array.arr->items[5], 1);
  Array_Resize(array.arr, 15);
  EXPECT_EQ(CallReal("is_matrix", {Counted(array)}), 0);
  RValue_Free(&array);
}

// "abc" gives 0 while "1x" gives 1, a real NaN gives 1 and undefined gives 0. g_ErrorPending
// staying false shows neither builtin raises an error on any of these inputs.
TEST_F(TypeBuiltinsTest, NanAndInfinityReadQuietly) {
  EXPECT_EQ(CallReal("is_nan", {String("abc")}), 0);
  EXPECT_EQ(CallReal("is_nan", {String("1x")}), 1);
  EXPECT_EQ(CallReal("is_nan", {Real(std::nan(""))}), 1);
  EXPECT_EQ(CallReal("is_nan", {test_support::Undefined()}), 0);
  EXPECT_EQ(CallReal("is_infinity", {Real(-INFINITY)}), 1);
  EXPECT_EQ(CallReal("is_infinity", {Real(1e308)}), 0);
  EXPECT_FALSE(g_ErrorPending);
}

// typeof names each kind, and an unknown kind such as 77 gives "unknown".
TEST_F(TypeBuiltinsTest, TypeofAndInstanceof) {
  EXPECT_EQ(Text("typeof", {Real(1)}), "number");
  EXPECT_EQ(Text("typeof", {String("x")}), "string");
  EXPECT_EQ(Text("typeof", {test_support::Bool(true)}), "bool");
  EXPECT_EQ(Text("typeof", {test_support::Int64(1)}), "int64");
  EXPECT_EQ(Text("typeof", {ObjectValue(test_support::NewStruct())}), "struct");
  {
    // BuiltinArgs is used so the argument can be reset to undefined before it is released.
    test_support::BuiltinArgs args({test_support::OfKind(77)});
    RValue result = test_support::CallRowWith(nullptr, nullptr, "typeof", args);
    EXPECT_EQ(test_support::TextOf(result), "unknown");
    RValue_Free(&result);
    // A value of kind 77 holds nothing to release.
    RValue_SetUndefined(&args[0]);
  }

  struct Case {
    const char* class_name;
    const char* expected;
  };
  // instanceof drops a vsl_Script_ prefix from the class name. A name that then starts with
  // ___struct___ reads as struct, other names stay as they are, and a null name gives <unknown>.
  const Case cases[] = {
      {"vsl_Script_Foo", "Foo"},
      {"___struct___12", "struct"},
      {"vsl_Script____struct___9", "struct"},
      {"Point", "Point"},
      {nullptr, "<unknown>"},
  };
  for (const Case& k : cases) {
    KKObjectBase* s = test_support::NewStruct();
    s->class_name = k.class_name;
    EXPECT_EQ(Text("instanceof", {ObjectValue(s)}), k.expected);
  }
  // The global object is recognised by identity with g_JSGlobalObject. The saved pointer is
  // restored so later code sees the original.
  KKObjectBase* saved_global = g_JSGlobalObject;
  g_JSGlobalObject = test_support::NewStruct();
  EXPECT_EQ(Text("instanceof", {ObjectValue(g_JSGlobalObject)}), "global");
  g_JSGlobalObject = saved_global;
  // Native function objects report "function", weak references "weakref", and non-objects
  // "undefined". A second argument raises an error.
  EXPECT_EQ(Text("instanceof", {ObjectValue(JS_NewNativeFunction(NativeRoutine, 0, false))}),
            "function");
  EXPECT_EQ(Text("instanceof", {ObjectValue(WeakRef_Create(test_support::NewStruct()))}),
            "weakref");
  EXPECT_EQ(Text("instanceof", {Real(3)}), "undefined");
  EXPECT_EQ(test_support::RaisedMessage([] { CallRow("instanceof", {Real(1), Real(2)}); }),
            "too many arguments to instanceof");
}

// real parses strings and raises on unreadable text. bool turns 0.6 into true, stored as 1.0.
// string prints whole numbers without decimals and others with two. int64 truncates 3.9 to 3. ptr
// keeps 16 as the pointer value with no referenced value behind it. kkAsm returns undefined.
TEST_F(TypeBuiltinsTest, Conversions) {
  RValue real = CallRow("real", {String("3.5")});
  EXPECT_EQ(RValue_Kind(&real), KIND_NUMBER);
  EXPECT_EQ(real.real, 3.5);
  EXPECT_EQ(CallReal("real", {test_support::Int32(4)}), 4);
  EXPECT_EQ(test_support::RaisedMessage([] { CallRow("real", {String("abc")}); }),
            "unable to convert string \"abc\" to number");
  RValue b = CallRow("bool", {Real(0.6)});
  EXPECT_EQ(RValue_Kind(&b), KIND_BOOL);
  EXPECT_EQ(b.real, 1.0);
  EXPECT_EQ(Text("string", {Real(12)}), "12");
  EXPECT_EQ(Text("string", {Real(1.5)}), "1.50");
  EXPECT_EQ(Text("string", {String("same")}), "same");
  // A 1000-character string checks that string() returns the whole text.
  std::string long_text(1000, 'q');
  EXPECT_EQ(Text("string", {String(long_text.c_str())}), long_text);
  RValue i = CallRow("int64", {Real(3.9)});
  EXPECT_EQ(RValue_Kind(&i), KIND_INT64);
  EXPECT_EQ(i.i64, 3);
  RValue p = CallRow("ptr", {Real(16)});
  EXPECT_EQ(RValue_Kind(&p), KIND_PTR);
  EXPECT_EQ(p.i64, 16);
  EXPECT_EQ(RValue_ReferencedValue(&p), nullptr);
  RValue nothing = CallRow("kkAsm", {String("anything")});
  EXPECT_EQ(RValue_Kind(&nothing), KIND_UNDEFINED);
}

// With an undefined self and script index 100000, method returns an unbound object of class
// "method". Binding it to an object makes a new object with the same index. A builtin row gives
// its row back as the index, and a function object outside the table gives -1. The indexes -1 and
// one with bit 24 set give undefined, as does a method value passed with an undefined self. A
// numeric self naming no instance raises an error, while -16 gives a method whose self reads
// undefined.
TEST_F(TypeBuiltinsTest, MethodsOfScriptsAndBuiltins) {
  CompiledScript script;
  script_test::ExactImage image(script.b);
  ASSERT_TRUE(script.Load(image));

  RValue unbound = CallRow("method", {test_support::Undefined(), Real(100000)});
  ASSERT_EQ(RValue_Kind(&unbound), KIND_OBJECT);
  EXPECT_EQ(CallReal("is_method", {Counted(unbound)}), 1);
  EXPECT_EQ(CallReal("method_get_index", {Counted(unbound)}), 100000);
  EXPECT_EQ(Text("method_get_self", {Counted(unbound)}), "undefined");
  EXPECT_STREQ(unbound.obj->class_name, "method");

  KKObjectBase* self = test_support::NewStruct();
  RValue bound = CallRow("method", {ObjectValue(self), Counted(unbound)});
  ASSERT_EQ(RValue_Kind(&bound), KIND_OBJECT);
  EXPECT_NE(bound.obj, unbound.obj);
  EXPECT_EQ(CallReal("method_get_index", {Counted(bound)}), 100000);
  RValue got_self = CallRow("method_get_self", {Counted(bound)});
  EXPECT_EQ(got_self.obj, self);

  int32_t row = test_support::RowOf("string_length");
  RValue native = CallRow("method", {test_support::Undefined(), Real(row)});
  EXPECT_EQ(CallReal("method_get_index", {Counted(native)}), row);
  RValue unknown = ObjectValue(JS_NewNativeFunction(NativeRoutine, 0, false));
  EXPECT_EQ(CallReal("method_get_index", {unknown}), -1);
  EXPECT_EQ(Text("method", {test_support::Undefined(), Real(-1)}), "undefined");
  EXPECT_EQ(Text("method", {test_support::Undefined(), Real(100000 + (1 << 24))}), "undefined");
  EXPECT_EQ(Text("method", {test_support::Undefined(), Counted(native)}), "undefined");
  EXPECT_EQ(Text("method_get_index", {Real(3)}), "undefined");
  EXPECT_EQ(test_support::RaisedMessage(
                [] { CallRow("method", {Real(123456), Real(100000)}); }),
            "Unable to find instance for id 123456");
  RValue no_instance = CallRow("method", {Real(-16), Real(100000)});
  EXPECT_EQ(Text("method_get_self", {no_instance}), "undefined");
  EXPECT_EQ(CallReal("is_method", {Real(1)}), 0);
}

// Only kept and the two weak references go into the generation set, and dropped does not. After
// collecting generation 0, the reference to kept reads alive and the one to dropped reads as bool
// false.
TEST_F(TypeBuiltinsTest, WeakReferences) {
  KKObjectBase* kept = test_support::NewStruct();
  KKObjectBase* dropped = test_support::NewStruct();
  RValue live = CallRow("weak_ref_create", {ObjectValue(kept)});
  RValue dead = CallRow("weak_ref_create", {ObjectValue(dropped)});
  ASSERT_EQ(RValue_Kind(&dead), KIND_OBJECT);
  g_GCGenerations[0].AddToSet(kept);
  g_GCGenerations[0].AddToSet(live.obj);
  g_GCGenerations[0].AddToSet(dead.obj);
  GC_CollectGenerations(0);
  EXPECT_EQ(CallRow("weak_ref_alive", {live}).real, 1.0);
  RValue alive = CallRow("weak_ref_alive", {dead});
  EXPECT_EQ(RValue_Kind(&alive), KIND_BOOL);
  EXPECT_EQ(alive.real, 0.0);
  EXPECT_EQ(Text("weak_ref_alive", {Real(1)}), "undefined");

  RValue refs = test_support::OfKind(KIND_ARRAY);
  refs.arr = Array_New();
  Array_Resize(refs.arr, 3);
  // The weak references go into the array by plain copy, and live and dead are not freed on their
  // own afterwards; the RValue_Free of refs at the end releases them.
  refs.arr->items[0] = dead;
  refs.arr->items[1] = live;
  // items[2] stays the number 0.
  EXPECT_EQ(Text("weak_ref_any_alive", {Counted(refs)}), "undefined");
  EXPECT_EQ(Text("weak_ref_any_alive", {Counted(refs), Real(0), Real(2)}), "bool");
  EXPECT_EQ(CallRow("weak_ref_any_alive", {Counted(refs), Real(0), Real(2)}).real, 1.0);
  EXPECT_EQ(CallRow("weak_ref_any_alive", {Counted(refs), Real(0), Real(1)}).real, 0.0);
  EXPECT_EQ(CallRow("weak_ref_any_alive", {Counted(refs), Real(-1), Real(2)}).real, 0.0);
  EXPECT_EQ(Text("weak_ref_any_alive", {Counted(refs), Real(5)}), "undefined");
  EXPECT_EQ(Text("weak_ref_any_alive", {Counted(refs), Real(1), Real(0)}), "undefined");
  EXPECT_EQ(CallRow("weak_ref_any_alive", {Counted(refs), Real(1), Real(1000)}).kind,
            uint32_t(KIND_UNDEFINED));

  // Each argument check raises its own message: a wrong argument count, a non-object to create, a
  // non-array, or an array value with no array behind it.
  EXPECT_EQ(test_support::RaisedMessage([] { CallRow("weak_ref_create", {Real(1)}); }),
            "invalid argument passed to weak_ref_create");
  EXPECT_EQ(test_support::RaisedMessage([] { CallRow("weak_ref_create"); }),
            "incorrect number of arguments to weak_ref_create");
  EXPECT_EQ(test_support::RaisedMessage([] { CallRow("weak_ref_alive"); }),
            "incorrect number of arguments to weak_ref_alive");
  EXPECT_EQ(test_support::RaisedMessage([] { CallRow("weak_ref_any_alive"); }),
            "incorrect number of arguments to weak_ref_any_alive");
  EXPECT_EQ(test_support::RaisedMessage([] { CallRow("weak_ref_any_alive", {Real(1)}); }),
            "first argument to weak_ref_any_alive is not an array");
  EXPECT_EQ(test_support::RaisedMessage(
                [] { CallRow("weak_ref_any_alive", {test_support::OfKind(KIND_ARRAY)}); }),
            "array passed to weak_ref_any_alive is invalid");
  RValue_Free(&refs);
}

}  // namespace
