/*
 * Tests InitNativeClass, which gives an object a class name and a prototype shared by the objects
 * of that class. The prototype is stored through a holder pointer that the first call fills and
 * later calls reuse. It carries a hidden toString and an accessor member for each
 * NativeClassProperty row. Getters and setters are plain routines that learn their receiver
 * through JS_SelfObject, recorded here in g_target, g_stored and g_readers. The second fixture
 * checks that NativeClass_ToString reads those accessors on the object being written.
 */
#include "runner/core/structs/native_class.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/core/foundation/property.h"
#include "runner/core/foundation/variable_builtin.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_object.h"
#include "tests/support/collected_test.h"

namespace {

using namespace test_support;

// The object a getter or setter ran on, and the value the setter got.
KKObjectBase* g_target = nullptr;
double g_stored = 0;

// Returns 12 for any object and records which object it ran on. SetLength records the first
// argument's real.
RValue& GetLength(CInstance* self, CInstance*, RValue& result, int32_t, RValue**) {
  g_target = JS_SelfObject(self);
  RValue_SetReal(&result, 12);
  return result;
}

RValue& SetLength(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  g_target = JS_SelfObject(self);
  g_stored = args[0]->real;
  return result;
}

// "length" is readable and writable; "x" has no setter, so writes to it raise.
const NativeClassProperty kProperties[] = {{"length", GetLength, SetLength},
                                           {"x", GetLength, nullptr}};

class NativeClassTest : public CollectedTest {
 protected:
  // Registers "x" as a builtin variable, so its member is keyed by builtin row while "length" gets
  // an instance id. Each test gets a fresh object container and a cleared g_target.
  void SetUp() override {
    CollectedTest::SetUp();
    Code_Variable_Init(0, 0);
    Variable_BuiltIn_Add("x", nullptr, nullptr, false);
    g_pObjectContainer = new GCObjectContainer();
    g_target = nullptr;
  }
  void TearDown() override {
    Variable_BuiltIn_Clear();
    GC_Shutdown();
    ClearRememberedSets();
    CollectedTest::TearDown();
  }
};

TEST_F(NativeClassTest, ObjectsOfAClassShareOnePrototype) {
  KKObjectBase* holder = nullptr;
  KKObjectBase* a = NewStruct();
  // flags is cleared first, so the extensible result below comes from InitNativeClass itself.
  a->flags = 0;
  // holder starts null, so this call creates the prototype and stores it there.
  a->InitNativeClass(&holder, "Curve", "CurvePrototype", kProperties, 2);
  ASSERT_NE(holder, nullptr);
  EXPECT_TRUE(a->IsExtensible());
  EXPECT_STREQ(a->class_name, "Curve");
  EXPECT_EQ(a->prototype, holder);
  EXPECT_EQ(a->get_callback, JS_Object_Get);
  EXPECT_EQ(a->put_callback, JS_Object_Put);
  EXPECT_EQ(a->delete_callback, JS_Object_Delete);

  EXPECT_STREQ(holder->class_name, "CurvePrototype");
  EXPECT_EQ(holder->prototype, nullptr);
  EXPECT_TRUE(holder->IsExtensible());
  EXPECT_EQ(holder->get_callback, JS_Object_Get);
  // The new prototype is listed in g_pObjectContainer.
  EXPECT_GE(g_pObjectContainer->objects.Find(holder), 0);

  KKObjectBase* b = NewStruct();
  // With holder already set, the prototype is reused as it is, and the name "Other" is not applied
  // to it.
  b->InitNativeClass(&holder, "Curve", "Other", kProperties, 0);
  EXPECT_EQ(b->prototype, holder);
  EXPECT_STREQ(holder->class_name, "CurvePrototype");
}

TEST_F(NativeClassTest, PrototypeCarriesTheTextAndTheNativeProperties) {
  KKObjectBase* holder = nullptr;
  KKObjectBase* a = NewStruct();
  a->InitNativeClass(&holder, "Curve", "CurvePrototype", kProperties, 2);

  RValue* to_string = holder->FindMemberByName("toString");
  ASSERT_NE(to_string, nullptr);
  EXPECT_EQ(to_string->flags, uint32_t(JS_PROPERTY_HIDDEN));
  ASSERT_TRUE(JS_IsFunctionObject(to_string->obj));
  RValue text = Undefined(), expected = Undefined();
  // Calling the member as a function on a gives the same text as NativeClass_ToString on a.
  JS_CallFunction(JS_AsSelf(a), nullptr, &text, to_string->obj, 0, nullptr);
  NativeClass_ToString(&expected, a);
  EXPECT_EQ(TextOf(text), TextOf(expected));
  RValue_Free(&text);
  RValue_Free(&expected);

  // A builtin-variable name is keyed by its row, any other by its id.
  RValue* x = holder->FindSlot(Variable_BuiltIn_Find("x"));
  ASSERT_NE(x, nullptr);
  int32_t length_id = Code_Variable_FindId("length");
  ASSERT_GE(length_id, VARIABLE_ID_INSTANCE_BASE);
  RValue* length = holder->FindSlot(length_id);
  ASSERT_NE(length, nullptr);
  // Accessor members are enumerable and hold a property object, not a value.
  EXPECT_EQ(length->flags, uint32_t(JS_PROPERTY_ENUMERABLE));
  ASSERT_EQ(RValue_Kind(length), KIND_OBJECT);
  EXPECT_EQ(length->obj->object_kind, OBJECT_KIND_PROPERTY);

  // The accessors run on whichever object reads or writes the member.
  RValue* seen = a->GetMemberSlot(length_id);
  EXPECT_EQ(seen, length);
  RValue out = Undefined();
  // Passing a as self makes the getter see a, not the prototype.
  Property_Get(&out, seen, JS_AsSelf(a), WHOLE_VALUE_INDEX);
  EXPECT_EQ(g_target, a);
  EXPECT_EQ(out.real, 12);
  RValue nine = Real(9);
  Property_Set(seen, &nine, JS_AsSelf(a), WHOLE_VALUE_INDEX);
  EXPECT_EQ(g_stored, 9);
  // "x" has no setter, so writing it raises.
  EXPECT_EQ(RaisedMessage([&] { Property_Set(x, &nine, JS_AsSelf(a), WHOLE_VALUE_INDEX); }),
            "Unable to set property");
}

// With no holder, class_name is still set but the prototype is left as it was.
TEST_F(NativeClassTest, WithoutHolderTheObjectKeepsItsPrototype) {
  KKObjectBase* a = NewStruct();
  KKObjectBase* before = NewStruct();
  a->prototype = before;
  a->InitNativeClass(nullptr, "Loose", "LoosePrototype", kProperties, 2);
  EXPECT_STREQ(a->class_name, "Loose");
  EXPECT_EQ(a->prototype, before);
}

// A native class whose getter reads a field of its own C++ object, as the
// sequence and curve classes do.
class Gauge : public KKObjectBase {
 public:
  explicit Gauge(double level) : KKObjectBase(0, KIND_UNSET), level(level) {
    EnterObjectList();
    object_kind = OBJECT_KIND_NINESLICE;
  }
  double level;
};

// Each receiver GetLevel ran on, in order; cleared in SetUp.
std::vector<KKObjectBase*> g_readers;

// Casts its receiver to Gauge, so this class may only be given to Gauge objects.
RValue& GetLevel(CInstance* self, CInstance*, RValue& result, int32_t, RValue**) {
  KKObjectBase* object = JS_SelfObject(self);
  g_readers.push_back(object);
  RValue_SetReal(&result, static_cast<Gauge*>(object)->level);
  return result;
}

const NativeClassProperty kGaugeProperties[] = {{"level", GetLevel, nullptr}};

// Unlike NativeClassTest, registers no builtin variables and runs under CurrentFormatTest.
class NativeClassTextTest : public CurrentFormatTest<CollectedTest> {
 protected:
  void SetUp() override {
    CurrentFormatTest::SetUp();
    Code_Variable_Init(0, 0);
    g_pObjectContainer = new GCObjectContainer();
    g_readers.clear();
  }
  void TearDown() override {
    Variable_BuiltIn_Clear();
    GC_Shutdown();
    ClearRememberedSets();
    CurrentFormatTest::TearDown();
  }
};

std::string TextOfObject(KKObjectBase* object) {
  RValue text = Undefined();
  NativeClass_ToString(&text, object);
  std::string result = TextOf(text);
  RValue_Free(&text);
  return result;
}

// The default text reads the class's native properties, kept on the shared
// prototype, on the object itself.
TEST_F(NativeClassTextTest, NativePropertiesAreReadOnTheObjectWhoseTextIsBuilt) {
  // Both objects share one prototype through the same holder.
  KKObjectBase* prototype = nullptr;
  auto* a = new Gauge(2.5);
  auto* b = new Gauge(7);
  a->InitNativeClass(&prototype, "Gauge", "GaugePrototype", kGaugeProperties, 1);
  b->InitNativeClass(&prototype, "Gauge", "GaugePrototype", kGaugeProperties, 1);

  // Building a's text calls the getter exactly once, on a, and writes 2.5 as 2.50.
  std::string text_a = TextOfObject(a);
  EXPECT_NE(text_a.find("level : 2.50"), std::string::npos) << text_a;
  ASSERT_EQ(g_readers.size(), 1u);
  EXPECT_EQ(g_readers[0], a);

  std::string text_b = TextOfObject(b);
  EXPECT_NE(text_b.find("level : 7"), std::string::npos) << text_b;
  ASSERT_EQ(g_readers.size(), 2u);
  EXPECT_EQ(g_readers[1], b);
}

}  // namespace
