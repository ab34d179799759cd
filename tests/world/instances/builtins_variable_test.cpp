/*
 * Drives the variable builtins for globals, instances and structs through the function table. Each
 * call looks up the builtin's index by name and passes the arguments as an array of pointers, and
 * the arguments are freed when the call ends. The tests check which builtin rows are read or
 * written through their getters and setters and which become plain members. They also cover what
 * exists, what reads give, what pre and post sets return, the name lists with their counts, and
 * removal. Targets may be objects, instance ids, object indices, or the self and noone markers,
 * with self taken from the caller.
 */
#include "runner/core/script/builtins_variable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "runner/core/foundation/array.h"
#include "runner/core/foundation/property.h"
#include "runner/core/structs/js_object.h"
#include "variable_test_support.h"

namespace {

using namespace variable_test;

// Fixture that registers the variable builtins on top of the VariableTest setup.
class BuiltinsVariableTest : public VariableTest {
 protected:
  void SetUp() override {
    VariableTest::SetUp();
    Function_Variable_Register();
  }

  // The arguments of a call, released when the call ends, also by an error.
  struct Arguments {
    // values is filled in full before any pointer is taken, and it is never resized afterwards. So
    // pointers stays valid for the whole call.
    explicit Arguments(std::initializer_list<RValue> arguments) : values(arguments) {
      for (RValue& v : values) pointers.push_back(&v);
    }
    // Each argument is freed in the destructor, so the arguments are released even when the
    // builtin raises and the call unwinds.
    ~Arguments() {
      for (RValue& v : values) RValue_Free(&v);
    }
    std::vector<RValue> values;
    std::vector<RValue*> pointers;
  };

  // Calls the builtin of that name with the arguments (which it takes over).
  RValue Call(const char* name, std::initializer_list<RValue> arguments, CInstance* self = nullptr,
              CInstance* other = nullptr) {
    int32_t index = -1;
    // A name with no row fails the test, and the message shows the name.
    EXPECT_TRUE(Code_Function_Find(name, &index)) << name;
    Arguments args(arguments);
    // The result starts undefined, so a builtin that leaves it alone gives undefined.
    RValue result = Undefined();
    VM_CallBuiltin(self, other, result, int32_t(args.values.size()), index, args.pointers.data());
    return result;
  }

  // The number of the result, which is then freed. Other is passed as null.
  double CallNumber(const char* name, std::initializer_list<RValue> arguments,
                    CInstance* self = nullptr) {
    RValue result = Call(name, arguments, self);
    double x = Number(result);
    RValue_Free(&result);
    return x;
  }

  // Takes the result by value and frees it, so a call can be checked inline without leaking it.
  bool IsUndefined(RValue result) {
    bool undefined = RValue_Kind(&result) == KIND_UNDEFINED;
    RValue_Free(&result);
    return undefined;
  }

  // The text of each array item, sorted, so the order in which a builtin lists names does not
  // matter. Anything but an array gives an empty list.
  static std::vector<std::string> Names(const RValue& array) {
    std::vector<std::string> names;
    if (RValue_Kind(&array) != KIND_ARRAY) return names;
    for (int32_t i = 0; i < array.arr->length; ++i) {
      names.push_back(TextOf(*array.arr->GetItem(i)));
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(BuiltinsVariableTest, GlobalFamily) {
  // For a name never set, exists gives 0 and get gives undefined.
  EXPECT_EQ(CallNumber("variable_global_exists", {String("lives_left")}), 0);
  EXPECT_TRUE(IsUndefined(Call("variable_global_get", {String("lives_left")})));
  Call("variable_global_set", {String("lives_left"), Real(3)});
  EXPECT_EQ(CallNumber("variable_global_exists", {String("lives_left")}), 1);
  EXPECT_EQ(CallNumber("variable_global_get", {String("lives_left")}), 3);
  // A global made by variable_global_set carries the default property flags.
  EXPECT_EQ(global->FindSlot(Id("lives_left"))->flags, uint32_t(JS_PROPERTY_DEFAULT));

  // Builtin rows: game-level rows through their getter and setter, instance
  // rows neither read nor written.
  EXPECT_EQ(CallNumber("variable_global_get", {String("room")}), 7);
  // score is a game-level row, so the set goes through its setter into g_score.
  Call("variable_global_set", {String("score"), Real(50)});
  EXPECT_EQ(g_score, 50);
  // x is an instance row. The global read gives undefined, and the write stores nothing: the
  // member map still holds only lives_left.
  EXPECT_TRUE(IsUndefined(Call("variable_global_get", {String("x")})));
  Call("variable_global_set", {String("x"), Real(5)});
  EXPECT_EQ(global->member_map->count, 1);
  // fps cannot be written. The raised message names it and ends in a newline.
  EXPECT_EQ(RaisedMessage([&] { Call("variable_global_set", {String("fps"), Real(5)}); }),
            "unable to set built in variable fps\n");
  // A number as name is its text.
  Call("variable_global_set", {Real(12), Real(1)});
  // The number 12 used as a name becomes "12", so a read of "12" finds the value.
  EXPECT_EQ(CallNumber("variable_global_get", {String("12")}), 1);
}

TEST_F(BuiltinsVariableTest, AMemberMadeByAReadExistsOnStructsButNotOnInstances) {
  KKObjectBase* s = NewStruct();
  CInstance* a = NewInstance(100001, 0);
  const int32_t v = Id("touched");
  // GetMemberSlot makes an unset slot for the id on both the struct and the instance.
  s->GetMemberSlot(v);
  a->GetMemberSlot(v);
  // On a struct the slot made by the read counts as existing. On an instance it does not, while
  // the row x exists on every instance.
  EXPECT_EQ(CallNumber("variable_struct_exists", {ObjectValue(s), String("touched")}), 1);
  EXPECT_EQ(CallNumber("variable_instance_exists", {ObjectValue(a), String("touched")}), 0);
  EXPECT_EQ(CallNumber("variable_instance_exists", {ObjectValue(a), String("x")}), 1);
  EXPECT_EQ(CallNumber("variable_struct_exists", {ObjectValue(s), String("never_named")}), 0);
}

TEST_F(BuiltinsVariableTest, ExistsOnANumericTargetTestsEachLiveInstance) {
  // Object 3 gets three instances: one that never has the member, one that has it but is
  // deactivated, and one that receives it later.
  AddObject(3, "obj_three", -1);
  CInstance* without = NewInstance(100001, 3);
  CInstance* parked = NewInstance(100002, 3);
  CInstance* with = NewInstance(100003, 3);
  const int32_t v = Id("marker");
  RValue* slot = parked->GetOrCreateSlot(v);
  RValue_SetReal(slot, 1);
  parked->instance_flags |= INSTANCE_FLAG_DEACTIVATED;
  // Only the deactivated instance holds marker, and deactivated instances are not tested, so the
  // result is 0.
  EXPECT_EQ(CallNumber("variable_instance_exists", {Real(3), String("marker")}), 0);
  RValue_SetReal(with->GetOrCreateSlot(v), 1);
  // Once an active instance holds marker, the object-wide test gives 1.
  EXPECT_EQ(CallNumber("variable_instance_exists", {Real(3), String("marker")}), 1);
  // TARGET_SELF tests only the calling instance. TARGET_NOONE names none, so it gives 0.
  EXPECT_EQ(CallNumber("variable_instance_exists", {Real(TARGET_SELF), String("marker")}, without),
            0);
  EXPECT_EQ(CallNumber("variable_instance_exists", {Real(TARGET_SELF), String("marker")}, with),
            1);
  EXPECT_EQ(CallNumber("variable_instance_exists", {Real(TARGET_NOONE), String("marker")}), 0);
}

TEST_F(BuiltinsVariableTest, GetReadsRowsUpToTheFirstGameRowAndMembersAboveIt) {
  // The instance is placed at x 4, y 5.
  CInstance* a = NewInstance(100001, 0, 4, 5);
  g_score = 9;
  EXPECT_EQ(CallNumber("variable_instance_get", {ObjectValue(a), String("x")}), 4);
  EXPECT_EQ(CallNumber("variable_instance_get", {Real(TARGET_SELF), String("y")}, a), 5);
  EXPECT_EQ(CallNumber("variable_instance_get", {ObjectValue(a), String("score")}), 9)
      << "the first game-level row reads its getter";
  // room follows score, so on an instance it is not read as a row. With no member of that id, the
  // result is undefined, as it is for an unknown name and for an id with no instance.
  EXPECT_TRUE(IsUndefined(Call("variable_instance_get", {ObjectValue(a), String("room")})));
  EXPECT_TRUE(IsUndefined(Call("variable_instance_get", {ObjectValue(a), String("nothing")})));
  EXPECT_TRUE(IsUndefined(Call("variable_instance_get", {Real(123456), String("x")})));

  KKObjectBase* s = NewStruct();
  KKObjectBase* p = NewStruct();
  s->SetPrototype(p);
  // inherited lives only on the prototype, and struct_get follows the prototype to find it.
  p->AddRealMember("inherited", 6, 0);
  s->AddRealMember("x", 2, 0);
  EXPECT_EQ(CallNumber("variable_struct_get", {ObjectValue(s), String("inherited")}), 6);
  EXPECT_EQ(CallNumber("variable_struct_get", {ObjectValue(s), String("x")}), 2);
}

// Getter of a property member. It always gives 12.
RValue& GetterOfTwelve(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  RValue_SetReal(&result, 12);
  return result;
}

// A member held as it stands is copied straight out; each case below has a
// member of the read's id on the object where that shortcut would take it,
// and only some of them may be taken so.
TEST_F(BuiltinsVariableTest, GetTakesAMemberOfTheIdOnlyWhereTheGeneralReadWouldFindItFirst) {
  KKObjectBase* p = NewStruct();
  KKObjectBase* s = NewStruct();
  s->SetPrototype(p);
  CInstance* a = NewInstance(100001, 0, 4);
  g_score = 9;
  // Creates or reuses the slot of the id on the object and stores the number in it.
  auto put = [](KKObjectBase* o, int32_t id, double x) { RValue_SetReal(o->GetOrCreateSlot(id), x); };
  put(s, Id("own"), 1);
  put(p, Id("own"), 2);
  put(p, Id("inherited"), 3);
  put(s, kRowX, 4);             // an instance row held under its row id
  put(p, kRowY, 5);             // ... on the prototype only
  s->AddRealMember("y", 6, 0);  // ... and the row's name on the struct itself
  put(s, kRowScore, 7);         // the first game-level row reads its getter
  put(s, kRowRoom, 8);          // rows past it are members of their id
  put(a, kRowX, 10);            // an instance reads its rows' getters
  put(global, kRowRoom, 11);    // ... and so does the global object
  s->GetMemberSlot(Id("unset"));
  RValue_SetObject(s->GetOrCreateSlot(Id("property")), Property_Create(s, GetterOfTwelve, nullptr));
  struct Case {
    KKObjectBase* object;
    const char* name;
    double expected;
  } cases[] = {{s, "own", 1},   {s, "inherited", 3}, {s, "x", 4},        {s, "y", 6},
               {s, "score", 9}, {s, "room", 8},      {a, "x", 4},        {s, "property", 12},
               {p, "y", 5},     {global, "room", 7}};
  // Each case is read through the struct builtin, whatever the object's kind.
  for (const Case& c : cases) {
    EXPECT_EQ(CallNumber("variable_struct_get", {ObjectValue(c.object), String(c.name)}),
              c.expected)
        << c.name;
  }
  // A slot made by a read and never set reads as undefined.
  EXPECT_TRUE(IsUndefined(Call("variable_struct_get", {ObjectValue(s), String("unset")})));

  // A shared value read out holds a count of its own.
  s->AddStringMember("text", "kept", 0);
  // Two reads each hold a count of the string and free it. The second read still gives "kept", so
  // a read does not take the member's own count.
  RValue text = Call("variable_struct_get", {ObjectValue(s), String("text")});
  EXPECT_EQ(TextOf(text), "kept");
  RValue_Free(&text);
  text = Call("variable_struct_get", {ObjectValue(s), String("text")});
  EXPECT_EQ(TextOf(text), "kept");
  RValue_Free(&text);
  // The slot is turned into an array by hand: its old value is freed, then the array and its kind
  // are set.
  RValue* items = s->GetOrCreateSlot(Id("items"));
  RValue_Free(items);
  items->arr = Array_New();
  items->kind = KIND_ARRAY;
  const int32_t count = items->arr->refcount;
  RValue array = Call("variable_struct_get", {ObjectValue(s), String("items")});
  // The read gives the same array, not a copy, and adds one to its refcount. Freeing the result
  // gives that reference back.
  EXPECT_EQ(array.arr, items->arr);
  EXPECT_EQ(items->arr->refcount, count + 1);
  RValue_Free(&array);
}

TEST_F(BuiltinsVariableTest, SettingAGameRowOnAnInstanceMakesAMember) {
  CInstance* a = NewInstance(100001, 0);
  // Setting room on an instance leaves g_room at 7 and stores 5 in a member under the room row's
  // id. A later get on the instance reads that member.
  Call("variable_instance_set", {ObjectValue(a), String("room"), Real(5)});
  EXPECT_EQ(g_room, 7);
  ASSERT_NE(a->FindSlot(kRowRoom), nullptr);
  EXPECT_EQ(CallNumber("variable_instance_get", {ObjectValue(a), String("room")}), 5);
  // x is an instance row, so the set writes the instance's own x.
  Call("variable_instance_set", {ObjectValue(a), String("x"), Real(8)});
  EXPECT_EQ(a->x, 8);
  // An instance id as target reaches the same instance, and the string is stored as given.
  Call("variable_instance_set", {Real(100001), String("fresh"), String("text")});
  RValue text = Call("variable_instance_get", {ObjectValue(a), String("fresh")});
  EXPECT_EQ(TextOf(text), "text");
  RValue_Free(&text);
  // Writing fps on an instance raises, with an empty message.
  EXPECT_EQ(RaisedMessage([&] { Call("variable_instance_set", {ObjectValue(a), String("fps"), Real(1)}); }),
            "");
  // An id with no instance is ignored, and nothing is raised.
  Call("variable_instance_set", {Real(123456), String("fresh"), Real(1)});  // no target
}

TEST_F(BuiltinsVariableTest, SetPostGivesTheOldValueAndSetPreTheNew) {
  KKObjectBase* s = NewStruct();
  s->AddRealMember("count", 1, 0);
  // set_post returns the old value (1) and stores 2. set_pre stores 3 and returns the new value.
  EXPECT_EQ(CallNumber("variable_struct_set_post", {ObjectValue(s), String("count"), Real(2)}), 1);
  EXPECT_EQ(CallNumber("variable_struct_get", {ObjectValue(s), String("count")}), 2);
  EXPECT_EQ(CallNumber("variable_struct_set_pre", {ObjectValue(s), String("count"), Real(3)}), 3);
  EXPECT_EQ(CallNumber("variable_struct_get", {ObjectValue(s), String("count")}), 3);
  // For a name not yet present, the old value set_post returns is undefined.
  EXPECT_TRUE(IsUndefined(
      Call("variable_struct_set_post", {ObjectValue(s), String("brand_new"), Real(1)})));
  CInstance* a = NewInstance(100001, 0, 4);
  // On an instance, x goes through its row: set_post returns the old x, 4, and x becomes 9.
  EXPECT_EQ(CallNumber("variable_struct_set_post", {ObjectValue(a), String("x"), Real(9)}), 4);
  EXPECT_EQ(a->x, 9);
}

TEST_F(BuiltinsVariableTest, NamesAndCounts) {
  KKObjectBase* s = NewStruct();
  // An empty struct gives an array of length 0 and a count of 0.
  RValue names = Call("variable_struct_get_names", {ObjectValue(s)});
  ASSERT_EQ(RValue_Kind(&names), uint32_t(KIND_ARRAY));
  EXPECT_EQ(names.arr->length, 0);
  RValue_Free(&names);
  EXPECT_EQ(CallNumber("variable_struct_names_count", {ObjectValue(s)}), 0);

  s->AddRealMember("alpha", 1, 0);
  s->AddRealMember("beta", 2, 0);
  s->GetMemberSlot(Id("gamma"));  // an unset member made by a read is listed too
  names = Call("variable_struct_get_names", {ObjectValue(s)});
  EXPECT_EQ(Names(names), (std::vector<std::string>{"alpha", "beta", "gamma"}));
  RValue_Free(&names);
  EXPECT_EQ(CallNumber("variable_struct_names_count", {ObjectValue(s)}), 3);

  AddObject(3, "obj_three", -1);
  // An object index with no instances counts -1, and its name list is an empty array.
  EXPECT_EQ(CallNumber("variable_instance_names_count", {Real(3)}), -1);
  names = Call("variable_instance_get_names", {Real(3)});
  EXPECT_EQ(names.arr->length, 0);
  RValue_Free(&names);
  CInstance* a = NewInstance(100001, 3);
  a->AddRealMember("hp", 1, 0);
  // Only the instance's own members are counted and listed: hp, and none of the builtin rows.
  EXPECT_EQ(CallNumber("variable_instance_names_count", {Real(3)}), 1);
  names = Call("variable_instance_get_names", {Real(TARGET_SELF)}, a);
  EXPECT_EQ(Names(names), std::vector<std::string>{"hp"});
  RValue_Free(&names);
}

TEST_F(BuiltinsVariableTest, RemoveTakesOnlyOwnMembers) {
  KKObjectBase* p = NewStruct();
  p->AddRealMember("inherited", 1, 0);
  KKObjectBase* s = NewStruct();
  s->SetPrototype(p);
  s->AddStringMember("own", "text", 0);
  s->AddRealMember("kept", 2, 0);
  // inherited is not on s itself, so the removal leaves it readable through the prototype.
  Call("variable_struct_remove", {ObjectValue(s), String("inherited")});
  EXPECT_EQ(CallNumber("variable_struct_get", {ObjectValue(s), String("inherited")}), 1);
  // own is taken off s's slots, and the count drops from 2 to 1.
  Call("variable_struct_remove", {ObjectValue(s), String("own")});
  EXPECT_EQ(s->FindSlot(Id("own")), nullptr);
  EXPECT_EQ(CallNumber("variable_struct_names_count", {ObjectValue(s)}), 1);
  EXPECT_EQ(CallNumber("variable_struct_get", {ObjectValue(s), String("kept")}), 2);
  // An unknown name, and a struct that lacks the name, are both ignored without raising.
  Call("variable_struct_remove", {ObjectValue(s), String("no_such_name")});
  Call("variable_struct_remove", {ObjectValue(NewStruct()), String("kept")});
  EXPECT_EQ(CallNumber("variable_struct_names_count", {ObjectValue(s)}), 1);
}

}  // namespace
