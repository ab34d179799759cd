// The external-call rows and extension_get_string through the builtin
// table: the Steam flag's hold on the external-call rows, the argument
// rules and messages, calls of the test library, and the options file's
// sections.
#include "runner/services/builtins_external.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/script/code_function.h"
#include "runner/data/data_file.h"
#include "runner/io/ini_file.h"
#include "runner/io/save_area.h"
#include "runner/services/dll_calls.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_reset.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;

// Points the save area at a game file in a scratch folder and places a copy of the test library
// there as fx.so, so that "fx.dll" resolves to it. TearDown drops any options file, clears the
// Steam flag, and empties the builtin table, the DLL table and the save area.
class ExternalBuiltinsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SaveArea_SetGameFile((folder.path() / "game.win").c_str());
    fs::copy_file(EXTENSION_FIXTURE_1, folder.path() / "fx.so");
    Register();
  }
  // Registers the external-call rows first and extension_get_string after them. That order is why
  // extension_get_string is row 3 here and row 0 once the Steam flag leaves the first three out.
  static void Register() {
    External_RegisterFunctions();
    External_RegisterOptionFunctions();
  }
  void TearDown() override {
    delete g_LoadedGameData.options_ini;
    g_LoadedGameData.options_ini = nullptr;
    g_GameHeaderFlags.steam = false;
    Code_Function_Free();
    DLLTable_SetLength(0);
    SaveArea_Reset();
    Runtime_ResetForTests();
  }

  // Calls the row and answers the message it raised, or the empty string when nothing was raised.
  static std::string Error(const char* name, std::initializer_list<RValue> values) {
    return RaisedMessage([&] {
      RValue r = CallRow(name, values);
      RValue_Free(&r);
    });
  }

  // Calls the row and answers its result as text, freeing the result.
  static std::string Text(const char* name, std::initializer_list<RValue> values) {
    RValue r = CallRow(name, values);
    std::string text = TextOf(r);
    RValue_Free(&r);
    return text;
  }

  ScratchFolder folder;
};

// Finds a name's index by scanning the builtin table, and answers -1 when no row has that name.
int32_t Row(const char* name) {
  for (int32_t i = 0; i < g_BuiltinFunctionCount; ++i) {
    if (std::string(g_BuiltinFunctions[i].name) == name) return i;
  }
  return -1;
}

// Where the rows stand among the Misc group's is pinned with the group
// (tests/app/builtin_registration_test.cpp).
TEST_F(ExternalBuiltinsTest, CallRowsOnlyWithoutSteam) {
  // With the Steam flag clear, the first four rows are the three external-call rows followed by
  // extension_get_string.
  EXPECT_EQ(Row("external_define"), 0);
  EXPECT_EQ(Row("external_call"), 1);
  EXPECT_EQ(Row("external_free"), 2);
  EXPECT_EQ(g_BuiltinFunctions[2].argument_count, 1);
  EXPECT_EQ(Row("extension_get_string"), 3);

  // The table is freed and registered again with the Steam flag set, which leaves the three
  // external-call rows out.
  Code_Function_Free();
  g_GameHeaderFlags.steam = true;
  Register();
  EXPECT_EQ(Row("external_define"), -1);
  EXPECT_EQ(Row("external_call"), -1);
  EXPECT_EQ(Row("external_free"), -1);
  EXPECT_EQ(Row("extension_get_string"), 0);
}

TEST_F(ExternalBuiltinsTest, DefineRefusals) {
  struct Case {
    std::vector<RValue> args;
    const char* message;
  };
  // Builds external_define arguments: library, function, two zeros and the count n, then the tail
  // as one type per argument. For example, define({Real(0)}, 2) passes 6 values where a count of 2
  // needs 5 + 2 = 7.
  auto define = [](std::vector<RValue> tail, double n) {
    std::vector<RValue> args = {String("fx.dll"), String("fx_add"), Real(0), Real(0), Real(n)};
    args.insert(args.end(), tail.begin(), tail.end());
    return args;
  };
  // The cases cover too few values, a tail shorter or longer than its count, a text type among
  // five arguments, and 17 arguments. The last two are an absent library and a name leaving the
  // game's folder, and both give the same general message.
  Case cases[] = {
      {{String("fx.dll"), String("fx_add"), Real(0), Real(0)},
       "Wrong number of arguments to external_define()"},
      {define({Real(0)}, 2), "Wrong number of arguments to external_define()"},
      {define({Real(0), Real(0), Real(0)}, 2), "Wrong number of arguments to external_define()"},
      {define({Real(0), Real(0), Real(1), Real(0), Real(0)}, 5),
       "DLL functions with more than 4 arguments cannot have string arguments"},
      {define(std::vector<RValue>(17, Real(0)), 17), "DLL functions can have at most 16 arguments"},
      {{String("absent.dll"), String("fx_add"), Real(0), Real(0), Real(0)},
       "Error defining an external function."},
      {{String("../fx.dll"), String("fx_add"), Real(0), Real(0), Real(0)},
       "Error defining an external function."},
  };
  for (Case& c : cases) {
    std::vector<RValue*> pointers;
    for (RValue& v : c.args) pointers.push_back(&v);
    const std::string message = RaisedMessage([&] {
      RValue result{};
      RValue_SetUndefined(&result);
      VM_CallBuiltin(nullptr, nullptr, result, int32_t(c.args.size()), RowOf("external_define"),
                     pointers.data());
      RValue_Free(&result);
    });
    EXPECT_EQ(message, c.message);
    for (RValue& v : c.args) RValue_Free(&v);
  }
}

TEST_F(ExternalBuiltinsTest, DefineCallAndFree) {
  // The two values before the count are 0 for fx_add and 1 for fx_join, whose result is text. The
  // types that follow use 0 for a number and 1 for a text. The answer is the id that external_call
  // takes.
  const double add = CallReal("external_define", {String("fx.dll"), String("fx_add"), Real(0),
                                                  Real(0), Real(2), Real(0), Real(0)});
  ASSERT_GE(add, 0);
  const double join = CallReal("external_define", {String("fx.dll"), String("fx_join"), Real(1),
                                                   Real(1), Real(2), Real(1), Real(1)});
  ASSERT_GE(join, 0);
  // external_call takes the id followed by the arguments in order, so this computes 40 + 2.
  EXPECT_EQ(CallReal("external_call", {Real(add), Real(40), Real(2)}), 42);
  EXPECT_EQ(Text("external_call", {Real(join), String("x"), String("y")}), "x+y");
  // A wrong count calls nothing and gives 0; a negative id gives -1.
  EXPECT_EQ(CallReal("external_call", {Real(add), Real(40)}), 0);
  EXPECT_EQ(CallReal("external_call", {Real(-1), Real(40), Real(2)}), -1);
  // Seventeen arguments after the id raise an error instead of answering.
  EXPECT_EQ(Error("external_call", {Real(add), Real(1), Real(2), Real(3), Real(4), Real(5),
                                    Real(6), Real(7), Real(8), Real(9), Real(10), Real(11),
                                    Real(12), Real(13), Real(14), Real(15), Real(16), Real(17)}),
            "external_call() - at most 16 arguments can be passed");
  // Freeing by the same name the definition used unloads the library. The id stays, but a call
  // through it now answers 0.
  RValue none = CallRow("external_free", {String("fx.dll")});
  EXPECT_EQ(RValue_Kind(&none), KIND_UNDEFINED);
  EXPECT_EQ(CallReal("external_call", {Real(add), Real(40), Real(2)}), 0);
}

TEST_F(ExternalBuiltinsTest, ExtensionOptions) {
  // With no options file, every lookup is refused.
  EXPECT_EQ(Error("extension_get_string", {String("MyExt"), String("key")}),
            "extension_get_string() - Extension not found, extension name not listed with "
            "options");
  g_LoadedGameData.options_ini = new IniFile();
  // An options file with a single section, MyExt, that holds key=value.
  ASSERT_TRUE(g_LoadedGameData.options_ini->OpenFromString("[MyExt]\nkey=value\n"));
  struct Case {
    const char* extension;
    const char* option;
    const char* result;  // null: the error below
  };
  const Case cases[] = {{"MyExt", "key", "value"},
                        {"MyExt", "missing", "<none>"},
                        {"Other", "key", nullptr}};
  for (const Case& c : cases) {
    if (c.result != nullptr) {
      EXPECT_EQ(Text("extension_get_string", {String(c.extension), String(c.option)}), c.result)
          << c.extension << "." << c.option;
    } else {
      EXPECT_EQ(Error("extension_get_string", {String(c.extension), String(c.option)}),
                "extension_get_string() - Extension not found, extension name not listed with "
                "options");
    }
  }
}

}  // namespace
