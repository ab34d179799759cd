/*
 * Tests the builtin-function table that maps names to native routines, argument counts and row
 * indices. `Code_Function_Find` resolves a name in a fixed order: scripts loaded with
 * `Script_Load` first, then extension functions, then builtin rows. It encodes each kind as its
 * own range of numbers. Two counters let cached lookups stay valid. `NamesEpoch` moves whenever an
 * answer could change. `ReferencesEpoch` moves when a row is first marked as callable.
 * `VM_CallBuiltin` runs a row with bit copies of its arguments and sets the current builtin name
 * for the duration of the call.
 */
#include "runner/core/script/code_function.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/script_table.h"
#include "script_test_support.h"

namespace {

// Two builtins that differ only in the real they set (1 or 2), so tests can tell which routine a
// row holds.
void BuiltinA(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(&result, 1);
}
void BuiltinB(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(&result, 2);
}

class CodeFunctionTest : public ::testing::Test {
 protected:
  // `Free` in both `SetUp` and `TearDown` makes every test's first registration row 0. `TearDown`
  // also drops scripts and resets the header flags that `Find` and `Script_Load` consult.
  void SetUp() override { Code_Function_Free(); }
  void TearDown() override {
    Code_Function_Free();
    script_test::FreeScriptsQuietly();
    g_GameHeaderFlags = GameHeaderFlags{};
  }
};

TEST_F(CodeFunctionTest, GrowsByFiveHundredRowsAndKeepsIndices) {
  // 501 registrations cross one growth step: capacity is 500 through row 499 and 1000 after row
  // 500. Argument counts `i % 7 - 1` cover -1 to 5.
  for (int32_t i = 0; i < 501; ++i) {
    std::string name = "fn_" + std::to_string(i);
    Code_Function_Register(name.c_str(), i % 2 ? BuiltinA : BuiltinB, i % 7 - 1, false);
    if (i == 499) {
      EXPECT_EQ(g_BuiltinFunctionCapacity, 500);
    }
  }
  EXPECT_EQ(g_BuiltinFunctionCapacity, 1000);
  ASSERT_EQ(g_BuiltinFunctionCount, 501);
  // Rows 0 and 499 at the ends of the first block, and row 500 opening the second, show that
  // growth kept names, routines, counts and index order. `last_column` starts at -1.
  for (int32_t i : {0, 250, 499, 500}) {
    std::string name = "fn_" + std::to_string(i);
    int32_t index = -2;
    EXPECT_TRUE(Code_Function_Find(name.c_str(), &index));
    EXPECT_EQ(index, i);
    EXPECT_STREQ(g_BuiltinFunctions[i].name, name.c_str());
    EXPECT_EQ(g_BuiltinFunctions[i].function, i % 2 ? BuiltinA : BuiltinB);
    EXPECT_EQ(g_BuiltinFunctions[i].argument_count, i % 7 - 1);
    EXPECT_EQ(g_BuiltinFunctions[i].last_column, -1);
  }
}

TEST_F(CodeFunctionTest, CutsOverlongNamesToTheRow) {
  // A 100-character name is stored as its first 63 characters. Lookup compares with the stored
  // text, so the prefix is found at index 0 and the full name is not.
  std::string long_name(100, 'n');
  Code_Function_Register(long_name.c_str(), BuiltinA, 0, false);
  EXPECT_EQ(std::strlen(g_BuiltinFunctions[0].name), 63u);
  int32_t index = -2;
  EXPECT_TRUE(Code_Function_Find(long_name.substr(0, 63).c_str(), &index));
  EXPECT_EQ(index, 0);
  EXPECT_FALSE(Code_Function_Find(long_name.c_str(), &index));
}

TEST_F(CodeFunctionTest, ReplaceChangesOnlyTheFirstRowOfTheName) {
  Code_Function_Register("twice", BuiltinA, 1, false);
  Code_Function_Register("other", BuiltinA, 1, false);
  // This adds a second "twice" row at index 2. `Replace` then changes only row 0, the first of
  // that name. The missing name and the different-case name change nothing, and the count stays 3.
  Code_Function_Register("twice", BuiltinA, 2, true);
  Code_Function_Replace("twice", BuiltinB);
  Code_Function_Replace("missing", BuiltinB);
  Code_Function_Replace("Twice", BuiltinB);  // case-sensitive
  EXPECT_EQ(g_BuiltinFunctions[0].function, BuiltinB);
  EXPECT_EQ(g_BuiltinFunctions[1].function, BuiltinA);
  EXPECT_EQ(g_BuiltinFunctions[2].function, BuiltinA);
  EXPECT_EQ(g_BuiltinFunctionCount, 3);
}

TEST_F(CodeFunctionTest, FindPrefersScriptsThenExtensionsThenBuiltins) {
  Code_Function_Register("shared_name", BuiltinA, 0, false);
  Code_Function_Register("builtin_and_extension", BuiltinA, 0, false);
  Code_Function_Register("builtin_only", BuiltinA, 0, false);
  // Extensions named "shared_name" (id 3) and "builtin_and_extension" (id 7).
  const ExtensionServices saved = g_ExtensionServices;
  // Stub extension finder: 3 for `shared_name`, 7 for `builtin_and_extension`, and -1 for anything
  // else, including null. The saved services are restored at the end.
  g_ExtensionServices.find = [](const char* name) {
    if (name == nullptr) return -1;
    if (std::strcmp(name, "shared_name") == 0) return 3;
    return std::strcmp(name, "builtin_and_extension") == 0 ? 7 : -1;
  };
  const int32_t ext = 7;

  // A script chunk naming two scripts, the second one "shared_name".
  g_GameHeaderFlags.has_code_chunk = true;
  script_test::ImageBuilder b;
  // Script indices 0 and 1 correspond to the function numbers 100000 and 100001 expected below.
  uint32_t chunk = b.ScriptChunk({{"another_script", 0}, {"shared_name", 1}});
  script_test::ExactImage image(b);
  ASSERT_TRUE(Script_Load(image.Image(), chunk, 12));

  struct Case {
    const char* name;
    bool found;
    int32_t index;
  } cases[] = {
      {"shared_name", true, 100001}, {"builtin_and_extension", true, 500000 + ext},
      {"builtin_only", true, 2},     {"another_script", true, 100000},
      {"unknown", false, -1},        {"", false, -1},
      {nullptr, false, -1},
  };
  // `shared_name` is a script, an extension and a builtin, and resolves as the script (100001).
  // `builtin_and_extension` resolves as 500000 + 7, and `builtin_only` as its row 2. Unknown,
  // empty and null names return false and overwrite 12345 with -1.
  for (const Case& c : cases) {
    int32_t index = 12345;
    EXPECT_EQ(Code_Function_Find(c.name, &index), c.found) << (c.name ? c.name : "(null)");
    EXPECT_EQ(index, c.index) << (c.name ? c.name : "(null)");
  }
  g_ExtensionServices = saved;
}

// An answer kept while the names epoch stands, as compiled code keeps the
// row of a builtin it calls by name: after every change of the tables it
// must still be what a lookup finds.
TEST_F(CodeFunctionTest, AnAnswerKeptUntilTheNamesEpochMovesStaysRight) {
  // `Kept` caches one lookup with the epoch seen at the time and repeats it only when `NamesEpoch`
  // differs. `all_right` compares it with a fresh lookup, so the epoch must move on every change
  // that can alter an answer.
  struct Kept {
    const char* name;
    int32_t index = -1;
    uint32_t epoch = 0;
    int32_t Get() {
      if (epoch != Code_Function_NamesEpoch()) {
        Code_Function_Find(name, &index);
        epoch = Code_Function_NamesEpoch();
      }
      return index;
    }
  } kept[] = {{"late"}, {"moved"}, {"hidden"}};
  auto all_right = [&](const char* step) {
    for (Kept& k : kept) {
      int32_t found = -1;
      Code_Function_Find(k.name, &found);
      EXPECT_EQ(k.Get(), found) << k.name << " after " << step;
    }
  };
  g_GameHeaderFlags.has_code_chunk = true;
  script_test::ImageBuilder b;
  // The script named "hidden" is built now but loaded later, where it outranks the builtin row of
  // that name because scripts are searched first.
  const uint32_t chunk = b.ScriptChunk({{"hidden", 0}});
  script_test::ExactImage image(b);

  Code_Function_Register("moved", BuiltinA, 0, false);
  Code_Function_Register("hidden", BuiltinA, 0, false);
  all_right("the first rows");
  Code_Function_Register("late", BuiltinB, 0, false);
  all_right("a row added");
  Code_Function_Replace("moved", BuiltinB);
  all_right("a row replaced");
  // After `Free` all three names are gone. The new order moves "moved" from index 0 to 2, which a
  // cached answer only notices if the epoch moved.
  Code_Function_Free();
  all_right("the table freed");
  Code_Function_Register("hidden", BuiltinA, 0, false);
  Code_Function_Register("late", BuiltinA, 0, false);
  Code_Function_Register("moved", BuiltinB, 0, false);
  all_right("the rows registered in another order");
  ASSERT_TRUE(Script_Load(image.Image(), chunk, 8));
  all_right("a script of a builtin's name loaded");
  script_test::FreeScriptsQuietly();
  all_right("the scripts freed");
}

TEST_F(CodeFunctionTest, GetEntryFillsValidRowsOnly) {
  Code_Function_Register("entry", BuiltinB, 3, false);
  const char* name = nullptr;
  BuiltinRoutine function = nullptr;
  int32_t argc = 99;
  // Index 0 is the only valid row, so all three outputs are filled from it.
  Code_Function_GetEntry(0, &name, &function, &argc);
  EXPECT_STREQ(name, "entry");
  EXPECT_EQ(function, BuiltinB);
  EXPECT_EQ(argc, 3);
  // An index of -1, one past the last row, or far beyond capacity leaves every output as the
  // caller set it.
  for (int32_t bad : {-1, 1, 100000}) {
    const char* n = "kept";
    BuiltinRoutine f = BuiltinA;
    int32_t a = 77;
    Code_Function_GetEntry(bad, &n, &f, &a);
    EXPECT_STREQ(n, "kept");
    EXPECT_EQ(f, BuiltinA);
    EXPECT_EQ(a, 77);
  }
}

bool NamedB(const char* name) { return std::strcmp(name, "b") == 0; }

// A row is marked once code may call it (found by name, or marked when
// made callable from its number); the epoch moves with each new mark and
// when the table is freed.
TEST_F(CodeFunctionTest, RowsFoundByNameOrMadeCallableAreMarkedReferenced) {
  Code_Function_Register("a", BuiltinA, 0, false);
  Code_Function_Register("b", BuiltinB, 0, false);
  // `AnyReferenced` asks its predicate only about marked rows. It stays false until row 1, "b", is
  // marked, even after "a" is found. A failed find marks nothing. The first find of "a" moves the
  // epoch, and a repeat does not.
  uint32_t epoch = Code_Function_ReferencesEpoch();
  EXPECT_FALSE(Code_Function_AnyReferenced(NamedB));
  int32_t index = -1;
  EXPECT_FALSE(Code_Function_Find("c", &index));
  ASSERT_TRUE(Code_Function_Find("a", &index));
  EXPECT_FALSE(Code_Function_AnyReferenced(NamedB));
  EXPECT_NE(Code_Function_ReferencesEpoch(), epoch);
  epoch = Code_Function_ReferencesEpoch();
  ASSERT_TRUE(Code_Function_Find("a", &index));
  EXPECT_EQ(Code_Function_ReferencesEpoch(), epoch);
  Code_Function_MarkReferenced(1);
  Code_Function_MarkReferenced(2);
  EXPECT_TRUE(Code_Function_AnyReferenced(NamedB));
  EXPECT_NE(Code_Function_ReferencesEpoch(), epoch);

  epoch = Code_Function_ReferencesEpoch();
  // `Free` moves the epoch, and the re-registered "b" starts unmarked.
  Code_Function_Free();
  EXPECT_NE(Code_Function_ReferencesEpoch(), epoch);
  Code_Function_Register("b", BuiltinB, 0, false);
  EXPECT_FALSE(Code_Function_AnyReferenced(NamedB));
}

// What the probe builtin saw during its call.
struct ProbeSeen {
  // The kind of `result` on entry, the builtin name current during the call, the argument count,
  // and whether every argument was byte-identical to the caller's value.
  uint32_t result_kind;
  std::string name;
  int32_t argc;
  bool args_equal;
} g_seen;
RValue* g_expected_args = nullptr;

// Compares each argument with the value the caller's pointer aimed at, byte for byte, then sets 42
// so the caller can see the write.
void Probe(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  g_seen.result_kind = RValue_Kind(&result);
  g_seen.name = Code_Function_CurrentName();
  g_seen.argc = argc;
  g_seen.args_equal = true;
  for (int32_t i = 0; i < argc; ++i) {
    if (std::memcmp(&args[i], &g_expected_args[i], sizeof(RValue)) != 0) g_seen.args_equal = false;
  }
  RValue_SetReal(&result, 42);
}

TEST_F(CodeFunctionTest, CallBuiltinPassesBitCopiesAndItsOwnName) {
  Code_Function_Register("filler", BuiltinA, 0, false);
  Code_Function_Register("probe", Probe, -1, false);
  // A string record whose count must not move: the builtin borrows it.
  char text[] = "borrowed";
  // A string record with count 1. Arguments reach the builtin as bit copies, so the count must
  // still be 1 after each call; a copy that took a reference would raise it.
  RefCountedString record{text, 1, 8};
  // Counts 0, 3 and 40 cover an empty call, a small one and a larger one. Even slots hold reals
  // and odd slots hold the shared string.
  for (int32_t argc : {0, 3, 40}) {
    std::vector<RValue> values(argc);
    std::vector<RValue*> pointers(argc);
    for (int32_t i = 0; i < argc; ++i) {
      if (i % 2 == 0) {
        RValue_SetReal(&values[i], i + 0.5);
      } else {
        values[i].str = &record;
        values[i].flags = RVALUE_FLAG_ENUMERABLE;
        values[i].kind = KIND_STRING;
      }
      pointers[i] = &values[i];
    }
    g_expected_args = values.data();
    RValue result;
    RValue_SetReal(&result, 5);
    g_CurrentBuiltinName = "caller";
    // Calls row 1, the probe. The expectations show that `result` is reset to undefined before the
    // builtin runs (it held 5) and is the reference returned. The current name is "probe" during
    // the call and "caller" again afterwards.
    RValue& returned = VM_CallBuiltin(nullptr, nullptr, result, argc, 1, pointers.data());
    EXPECT_EQ(&returned, &result);
    EXPECT_EQ(g_seen.result_kind, uint32_t(KIND_UNDEFINED));
    EXPECT_EQ(g_seen.name, "probe");
    EXPECT_EQ(g_seen.argc, argc);
    EXPECT_TRUE(g_seen.args_equal) << argc;
    EXPECT_STREQ(Code_Function_CurrentName(), "caller");
    EXPECT_EQ(result.real, 42);
    EXPECT_EQ(record.ref_count, 1);
  }
  g_CurrentBuiltinName = nullptr;
}

}  // namespace
