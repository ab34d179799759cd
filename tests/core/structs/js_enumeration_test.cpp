/*
 * Tests for-in enumeration: the ForInIterator that yields an object's member names, optionally
 * along the prototype chain, and the builtins that create, step and free an iterator from script.
 * Helpers drain an iterator into a list of texts and rebuild the expected order straight from an
 * object's member map, since names come out in the map's slot order. The cases cover attribute
 * masks, deleted and internal names, array elements, shadowing along prototypes and misuse of the
 * builtins.
 */
#include "runner/core/structs/js_enumeration.h"

#include <string>
#include <vector>

#include "language_test_support.h"
#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/member_map.h"
#include "runner/core/script/js_builtins.h"
#include "runner/core/structs/js_array_object.h"
#include "runner/core/structs/js_conversion_builtins.h"

namespace {

using namespace language_test;

class JSEnumerationTest : public LanguageTest {
 protected:
  void SetUp() override {
    LanguageTest::SetUp();
    g_GameHeaderFlags.object_runtime = true;
    // Member names are looked up in the instance-name list of newer files.
    g_GameHeaderFlags.bytecode_format = 17;
  }

  // Takes a copy, so a temporary returned by Call can be passed directly.
  static uint32_t KindOf(RValue v) { return RValue_Kind(&v); }

  // Each name is freed once its text is copied; GetNext returning false ends the list.
  static std::vector<std::string> Drain(ForInIterator& iterator) {
    std::vector<std::string> names;
    RValue name;
    while (iterator.GetNext(&name)) {
      names.push_back(TextOf(name));
      RValue_Free(&name);
    }
    return names;
  }

  // In these tests mask 1 lists only enumerable members and mask 0 adds hidden ones; prototypes
  // are walked only when walk is set.
  static std::vector<std::string> List(KKObjectBase* object, int32_t mask, bool walk = false) {
    ForInIterator iterator(object, mask);
    iterator.walk_prototypes = walk;
    return Drain(iterator);
  }

  // The listed names of an object in its member-map order, as the map
  // holds them.
  static std::vector<std::string> MapOrder(KKObjectBase* object, std::vector<std::string> of) {
    std::vector<std::string> out;
    const MemberMap* map = object->member_map;
    // Slots with a zero hash are empty and skipped. Each filled slot's key is turned back into a
    // name and kept if it is one of the wanted names.
    for (int32_t i = 0; i < map->capacity; ++i) {
      if (map->entries[i].hash == 0) continue;
      std::string name = Code_Variable_GetName(map->entries[i].key);
      for (const std::string& wanted : of) {
        if (name == wanted) out.push_back(name);
      }
    }
    return out;
  }
};

TEST_F(JSEnumerationTest, ListsOwnMembersInMapOrderByTheirAttributes) {
  KKObjectBase* o = NewPlain();
  const char* names[] = {"m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8", "m9", "m10"};
  // Ten members plus a hidden one fill enough slots for the map order to be a meaningful
  // comparison.
  for (const char* name : names) Define(o, name, Real(1), JS_PROPERTY_DEFAULT);
  Define(o, "hidden", Real(2), JS_PROPERTY_HIDDEN);
  std::vector<std::string> all(std::begin(names), std::end(names));
  EXPECT_EQ(List(o, 1), MapOrder(o, all));
  all.push_back("hidden");
  EXPECT_EQ(List(o, 0), MapOrder(o, all));

  // A deleted member stays in the map, unset, and is not listed.
  RValue out;
  o->delete_callback(o, &out, "m3", false);
  std::vector<std::string> listed = List(o, 1);
  // Nine of the ten enumerable members remain listed.
  EXPECT_EQ(listed.size(), 9u);
  EXPECT_EQ(std::count(listed.begin(), listed.end(), "m3"), 0);

  // A null object and a fresh bare object both list nothing.
  EXPECT_TRUE(List(nullptr, 1).empty());
  RValue bare = Undefined();
  RValue_SetNewObject(&bare);
  EXPECT_TRUE(List(bare.obj, 0).empty());
}

TEST_F(JSEnumerationTest, InternalNamesAreNeverListed) {
  KKObjectBase* o = NewPlain();
  Define(o, "[[BoundArgs]]", Real(1), JS_PROPERTY_DEFAULT);
  Define(o, "[[PrimitiveValue]]", Real(1), JS_PROPERTY_DEFAULT);
  Define(o, "[[", Real(1), JS_PROPERTY_DEFAULT);
  // A bare "[[" is listed, so the prefix alone does not make a name internal;
  // include_internal_names lists all three names.
  EXPECT_EQ(List(o, 0), (std::vector<std::string>{"[["}));
  ForInIterator iterator(o, 0);
  iterator.include_internal_names = true;
  EXPECT_EQ(Drain(iterator).size(), 3u);

  // A Boolean object lists nothing: its value and holder are hidden.
  RValue boolean = Undefined();
  RValue argument = Bool(true);
  JS_Boolean_Construct(boolean, nullptr, nullptr, 1, &argument);
  EXPECT_TRUE(List(boolean.obj, 1).empty());
}

TEST_F(JSEnumerationTest, ArrayObjectsListNamedMembersThenEnumerableElements) {
  // Unset leaves a hole in the literal, while the undefined element is still listed as "3".
  KKObjectBase* literal = Call(F_JS_NewArray, {Real(1), Unset(), Real(3), Undefined()}).obj;
  Define(literal, "x", Real(9), JS_PROPERTY_DEFAULT);
  // The hole is skipped; "length" and the internal slots are hidden.
  EXPECT_EQ(List(literal, 1), (std::vector<std::string>{"x", "0", "2", "3"}));

  // Elements of the constructor and of indexed writes are not enumerable.
  KKObjectBase* constructed = Call(JS_Array_Construct, {Real(1), Real(2)}).obj;
  EXPECT_TRUE(List(constructed, 1).empty());
  // With hidden members included, the last name is the last element index "1".
  EXPECT_EQ(List(constructed, 0).back(), "1");
}

// Setting length to 1 inside the loop removes elements 1 to 3 after "0" was yielded, so they are
// never returned and the iterator stays finished.
TEST_F(JSEnumerationTest, ElementsRemovedDuringTheLoopAreNotRead) {
  KKObjectBase* array = Call(F_JS_NewArray, {Real(0), Real(1), Real(2), Real(3)}).obj;
  ForInIterator iterator(array, 1);
  RValue name;
  std::vector<std::string> names;
  while (iterator.GetNext(&name)) {
    names.push_back(TextOf(name));
    RValue_Free(&name);
    RValue one = Real(1);
    JS_PutProperty(array, &one, "length", false);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"0"}));
  EXPECT_FALSE(iterator.GetNext(&name));
}

TEST_F(JSEnumerationTest, PrototypesFollowWithoutShadowedNames) {
  KKObjectBase* grand = NewPlain();
  KKObjectBase* parent = NewPlain();
  KKObjectBase* child = NewPlain();
  parent->prototype = grand;
  child->prototype = parent;
  Define(grand, "g", Real(1), JS_PROPERTY_DEFAULT);
  Define(grand, "shared", Real(7), JS_PROPERTY_DEFAULT);
  Define(parent, "p", Real(1), JS_PROPERTY_DEFAULT);
  Define(parent, "masked", Real(2), JS_PROPERTY_DEFAULT);
  Define(parent, "quiet", Real(3), JS_PROPERTY_HIDDEN);
  Define(child, "c", Real(1), JS_PROPERTY_DEFAULT);
  Define(child, "masked", Real(1), JS_PROPERTY_DEFAULT);
  // Identical values do not shadow: the name comes again from the parent.
  Define(child, "shared", Real(7), JS_PROPERTY_DEFAULT);
  // A hidden own member hides the inherited enumerable one as well.
  Define(child, "g", Real(5), JS_PROPERTY_HIDDEN);

  // Expected order: the child's own names, then the parent's p alone (masked is shadowed, quiet is
  // hidden), then the grandparent's shared, which reappears because the child's value equals it. g
  // is kept out by the child's hidden member.
  std::vector<std::string> names = List(child, 1, true);
  std::vector<std::string> own = MapOrder(child, {"c", "masked", "shared"});
  std::vector<std::string> from_parent = MapOrder(parent, {"p"});
  std::vector<std::string> from_grand = MapOrder(grand, {"shared"});
  std::vector<std::string> expected = own;
  expected.insert(expected.end(), from_parent.begin(), from_parent.end());
  expected.insert(expected.end(), from_grand.begin(), from_grand.end());
  EXPECT_EQ(names, expected);

  EXPECT_EQ(List(child, 1, false), own);
}

TEST_F(JSEnumerationTest, ForInBuiltinsWalkTheChainAndFreeTheIterator) {
  KKObjectBase* prototype = NewPlain();
  Define(prototype, "b", Real(2), JS_PROPERTY_DEFAULT);
  KKObjectBase* o = NewPlain();
  o->prototype = prototype;
  Define(o, "a", Real(1), JS_PROPERTY_DEFAULT);

  // The builtin iterator walks prototypes, so o's "a" is followed by the prototype's "b"; the end
  // is signalled by an undefined with flags 0.
  RValue iterator = Call(F_JS_ForInIterator, {ObjectValue(o)});
  ASSERT_EQ(RValue_Kind(&iterator), KIND_ITERATOR);
  std::vector<std::string> names;
  for (;;) {
    RValue next = Call(F_JS_ForInIteratorGetNext, {iterator});
    if (RValue_Kind(&next) == KIND_UNDEFINED) {
      EXPECT_EQ(next.flags, 0u);
      break;
    }
    names.push_back(TextOf(next));
    RValue_Free(&next);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
  // Past the end it stays at the end.
  EXPECT_EQ(KindOf(Call(F_JS_ForInIteratorGetNext, {iterator})), KIND_UNDEFINED);
  Call(F_JS_ForInIteratorDelete, {iterator});

  // Undefined, null, unset or no argument give undefined instead of an iterator, and deleting
  // undefined is accepted.
  for (RValue nothing : {Undefined(), Null(), Unset()}) {
    EXPECT_EQ(KindOf(Call(F_JS_ForInIterator, {nothing})), KIND_UNDEFINED);
  }
  EXPECT_EQ(KindOf(Call(F_JS_ForInIterator, {})), KIND_UNDEFINED);
  Call(F_JS_ForInIteratorDelete, {Undefined()});

  // A bool still gets an iterator, which yields nothing.
  RValue boolean = Call(F_JS_ForInIterator, {Bool(false)});
  ASSERT_EQ(RValue_Kind(&boolean), KIND_ITERATOR);
  EXPECT_EQ(KindOf(Call(F_JS_ForInIteratorGetNext, {boolean})), KIND_UNDEFINED);
  Call(F_JS_ForInIteratorDelete, {boolean});
}

TEST_F(JSEnumerationTest, BuiltinsReportAStackImbalanceForAnythingButAnIterator) {
  const char* imbalance =
      "For-in loop stack inbalance - expecting the iterator to be on top of the stack at this "
      "point";
  // Stepping or deleting anything but an iterator, including an empty argument list, raises the
  // stack-imbalance message.
  EXPECT_EQ(RaisedMessage([] { Call(F_JS_ForInIteratorGetNext, {Real(5)}); }), imbalance);
  EXPECT_EQ(RaisedMessage([] { Call(F_JS_ForInIteratorGetNext, {}); }), imbalance);
  EXPECT_EQ(RaisedMessage([] { Call(F_JS_ForInIteratorDelete, {Real(5)}); }), imbalance);
  // Suppressed, the report returns and nothing is read or freed.
  EXPECT_TRUE(ReportsError([] {
    RValue next = Call(F_JS_ForInIteratorGetNext, {Real(5)});
    EXPECT_EQ(RValue_Kind(&next), KIND_UNDEFINED);
  }));
}

}  // namespace
