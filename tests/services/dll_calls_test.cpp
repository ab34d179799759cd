// External functions over the test library that CMake builds: name mapping
// inside the game's folder, the fallback file names, definitions and their
// refusals, the call shapes, copies of texts, freeing and "-ext".
#include "runner/services/dll_calls.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runner/base/console.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/io/save_area.h"
#include "tests/support/runtime_reset.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using test_support::RecordingConsole;

// Points the save area at a game file in a scratch folder, so library names resolve below it.
// TearDown empties the DLL table, turns calls back on and resets the save area.
class DLLCallsTest : public ::testing::Test {
 protected:
  void SetUp() override { SaveArea_SetGameFile((folder.path() / "game.win").c_str()); }
  void TearDown() override {
    DLLTable_SetLength(0);
    DLL_SetCallsDisabled(false);
    SaveArea_Reset();
    Runtime_ResetForTests();
  }

  // A copy of fixture `tag` (1 or 2) at that name inside the game's folder.
  void Place(const std::string& name, int tag = 1) const {
    const fs::path to = folder.path() / name;
    // Creates subfolders such as "pair0/" first. Overwriting lets the same name be placed twice.
    fs::create_directories(to.parent_path());
    fs::copy_file(tag == 1 ? EXTENSION_FIXTURE_1 : EXTENSION_FIXTURE_2, to,
                  fs::copy_options::overwrite_existing);
  }

  // The game's folder with a trailing '/', which every mapped path is expected to start with.
  std::string Dir() const { return folder.path().string() + "/"; }

  // flags holds one type per argument, where 1 means text. It is padded with zeros so the array
  // passed always has DLL_ARGUMENT_SLOTS entries, while count stays the number of flags given.
  static int32_t Define(const char* library, const char* function, std::vector<int32_t> flags,
                        int32_t text_result = 0) {
    const auto count = int32_t(flags.size());
    flags.resize(DLL_ARGUMENT_SLOTS, 0);
    return DLL_Define(library, function, 0, count, flags.data(), text_result);
  }
  // The same as Define, with every argument a real.
  static int32_t DefineReals(const char* library, const char* function, int32_t count,
                             int32_t text_result = 0) {
    const int32_t flags[DLL_ARGUMENT_SLOTS] = {};
    return DLL_Define(library, function, 0, count, flags, text_result);
  }

  test_support::ScratchFolder folder;
};

TEST_F(DLLCallsTest, NamesMapIntoTheGamesFolderOrAreRefused) {
  struct Case {
    const char* name;
    const char* mapped;  // below the game's folder; null: refused
  };
  // Mapping keeps names such as "plain" and "..name", turns a ".dll" ending of either case into
  // ".so", and turns backslashes into '/'. It refuses absolute paths, a leading backslash, a drive
  // letter, any ".." component (even "sub\\..", which stays inside), a trailing '/' and the empty
  // name.
  const Case cases[] = {
      {"ext.dll", "ext.so"},
      {"ext.DLL", "ext.so"},
      {"ext.so", "ext.so"},
      {"plain", "plain"},
      {"sub\\ext.dll", "sub/ext.so"},
      {"sub/deeper/ext.so", "sub/deeper/ext.so"},
      {"..name/ext.so", "..name/ext.so"},
      {"/usr/lib/libc.so.6", nullptr},
      {"\\server\\ext.dll", nullptr},
      {"C:\\ext.dll", nullptr},
      {"../ext.so", nullptr},
      {"sub/../../ext.so", nullptr},
      {"sub\\..\\ext.dll", nullptr},
      {"..", nullptr},
      {"sub/", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    char out[1024];
    const char* reason = nullptr;
    // reason is set on refusal and is printed if a case expected to map fails.
    const bool mapped = DLL_MapLibraryPath(c.name, out, sizeof out, &reason);
    if (c.mapped == nullptr) {
      EXPECT_FALSE(mapped) << c.name << " -> " << out;
      EXPECT_NE(reason, nullptr) << c.name;
    } else {
      ASSERT_TRUE(mapped) << c.name << ": " << reason;
      EXPECT_EQ(std::string(out), Dir() + c.mapped) << c.name;
    }
  }
  // The mapped path cannot fit in 8 bytes, so mapping fails; a null reason pointer is accepted.
  char out[8];
  EXPECT_FALSE(DLL_MapLibraryPath("much_too_long.so", out, sizeof out, nullptr));
}

// Each fallback form alone is found; with two present the earlier one
// wins; a name without '.' tries none.
TEST_F(DLLCallsTest, FallbackFileNamesInTheirOrder) {
  // Subfolder f<i> holds only forms[i] and is asked for fx.dll, so each fallback must be found on
  // its own.
  const char* forms[] = {"libfx.so",     "fx_x64.so",    "libfx_x64.so", "fx_arm.so",
                         "libfx_arm.so", "fx_arm64.so", "libfx_arm64.so"};
  for (size_t i = 0; i < std::size(forms); ++i) {
    Place(std::string("f") + std::to_string(i) + "/" + forms[i], 1);
    const std::string name = "f" + std::to_string(i) + "/fx.dll";
    EXPECT_GE(DefineReals(name.c_str(), "fx_tag", 0), 0) << forms[i];
  }
  // Neighbouring forms in pairs: fixture 2 goes at the earlier name and fixture 1 at the later
  // one. fx_tag answers its fixture's tag, so an answer of 2 shows the earlier name was loaded.
  for (size_t i = 0; i + 1 < std::size(forms); ++i) {
    const std::string sub = "pair" + std::to_string(i) + "/";
    Place(sub + forms[i], 2);
    Place(sub + forms[i + 1], 1);
    const int32_t row = DefineReals((sub + "fx.dll").c_str(), "fx_tag", 0);
    ASSERT_GE(row, 0) << forms[i];
    RValue result{};
    DLL_Call(row, 0, nullptr, &result);
    EXPECT_EQ(result.real, 2) << forms[i] << " before " << forms[i + 1];
  }
  // libfx.so is present, but "bare/fx" has no '.', so no fallback is tried and the definition
  // fails.
  Place("bare/libfx.so");
  EXPECT_EQ(DefineReals("bare/fx", "fx_tag", 0), -1);
}

TEST_F(DLLCallsTest, DefinitionFailuresAndTheirLines) {
  Place("fx.so");
  struct Case {
    const char* library;
    const char* function;
    int32_t count;
    int32_t text_flag_at;  // -1: all reals
    const char* debug_line;
    const char* release_line;
  };
  // The release line for a library that is not found, which names its full mapped path ending in
  // ".so".
  const std::string missing = "LoadLibraryW " + Dir() + "nothing.so failed with error code 0\n";
  // A null debug_line leaves the debug output unchecked. Too many arguments and mixed types among
  // more than four write only to debug. Paths leaving the folder, and a missing library, write
  // only to release. A missing function writes nothing to either.
  const Case cases[] = {
      {"fx.so", "fx_add", 17, -1,
       "ERROR :: DLL_Define :: function fx_add has too many parameters (limit 16) - has 17\n", ""},
      {"fx.so", "fx_sum5", 5, 3,
       "ERROR :: DLL_Define :: function fx_sum5 has more than 4 parameters and they are not all "
       "numbers\n",
       ""},
      {"nothing.dll", "fx_add", 2, -1, nullptr, missing.c_str()},
      {"fx.so", "fx_not_there", 2, -1, "", ""},
      {"../fx.so", "fx_add", 2, -1, "",
       "DLL_Define :: library ../fx.so refused: \"..\" leaves the game's folder\n"},
      {"/tmp/fx.so", "fx_add", 2, -1, "",
       "DLL_Define :: library /tmp/fx.so refused: an absolute path leaves the game's folder\n"},
  };
  for (const Case& c : cases) {
    RecordingConsole debug(DebugOutputConsole);
    RecordingConsole release(OutputConsole);
    // One more than DLL_ARGUMENT_SLOTS, so the case with 17 arguments hands over 17 flags.
    int32_t flags[DLL_ARGUMENT_SLOTS + 1] = {};
    if (c.text_flag_at >= 0) flags[c.text_flag_at] = 1;
    EXPECT_EQ(DLL_Define(c.library, c.function, 0, c.count, flags, 0), -1) << c.function;
    if (c.debug_line != nullptr) {
      EXPECT_EQ(debug.text, c.debug_line) << c.library;
    }
    EXPECT_EQ(release.text, c.release_line) << c.library;
  }
  // No refused definition adds a row.
  EXPECT_EQ(DLLTable_Count(), 0);
}

// Codes as the shapes' table names them: units the result, then one digit
// per argument from the tens up.
TEST_F(DLLCallsTest, ShapeCodes) {
  struct Case {
    std::vector<int32_t> flags;
    int32_t text_result;
    int32_t code;
  };
  // Digit 1 means a real and 2 means a text. For example, flags {0, 1} with a text result give 2 +
  // 10·1 + 100·2 = 212, and {1, 0} with a real result give 1 + 10·2 + 100·1 = 121.
  const Case cases[] = {{{}, 0, 1},          {{}, 1, 2},           {{0}, 0, 11},
                        {{1}, 1, 22},        {{0, 1}, 1, 212},     {{1, 0}, 0, 121},
                        {{0, 1, 0, 1}, 1, 21212}, {{1, 1, 1, 1}, 0, 22221}};
  for (const Case& c : cases) {
    EXPECT_EQ(DLL_ShapeCode(int32_t(c.flags.size()), c.flags.data(), c.text_result), c.code);
  }
  // 62 = 2 + 4 + 8 + 16 + 32, one shape for every mix of real and text over the result and zero to
  // four arguments. Codes below 30000 reach four argument digits.
  int32_t shapes = 0;
  for (int32_t code = 0; code < 30000; ++code) {
    if (DLL_ShapeForCode(code) != nullptr) ++shapes;
  }
  EXPECT_EQ(shapes, 62);
  // Codes with a digit 0 or 3 have no shape, and neither do 111113 and 122222, which carry five
  // argument digits.
  for (int32_t code : {0, 3, 10, 13, 31, 111113, 122222}) {
    EXPECT_EQ(DLL_ShapeForCode(code), nullptr) << code;
  }
}

// Builders of script values for DLL_Call; the caller frees what they make.
RValue Text(const char* s) {
  RValue v{};
  RValue_SetString(&v, s);
  return v;
}
RValue Real(double x) {
  RValue v{};
  RValue_SetReal(&v, x);
  return v;
}

// Renders a result for comparison: a string in quotes (a null text reads as ""), a number through
// std::to_string (so 42 reads "42.000000"), and anything else as "?".
std::string Describe(const RValue& v) {
  if (RValue_Kind(&v) == KIND_STRING) {
    return "\"" + std::string(v.str != nullptr && v.str->text != nullptr ? v.str->text : "") +
           "\"";
  }
  if (RValue_Kind(&v) == KIND_NUMBER) return std::to_string(v.real);
  return "?";
}

TEST_F(DLLCallsTest, CallsOfEveryKindOfShape) {
  Place("fx.so");
  struct Case {
    const char* function;
    std::vector<int32_t> flags;
    int32_t text_result;
    std::vector<RValue> args;
    std::string expected;
  };
  std::vector<Case> cases;
  cases.push_back({"fx_tag", {}, 0, {}, Describe(Real(1))});
  cases.push_back({"fx_add", {0, 0}, 0, {Real(2), Real(40)}, Describe(Real(42))});
  cases.push_back({"fx_length", {1}, 0, {Text("hello")}, Describe(Real(5))});
  cases.push_back({"fx_join", {1, 1}, 1, {Text("ab"), Text("cd")}, "\"ab+cd\""});
  // fx_mix answers its four arguments joined by '|'.
  cases.push_back({"fx_mix", {0, 1, 0, 1}, 1, {Real(1.5), Text("x"), Real(-2), Text("y")},
                   "\"1.5|x|-2|y\""});
  // Kinds a real parameter cannot take are 0; a text parameter, null.
  RValue undefined{};
  RValue_SetUndefined(&undefined);
  cases.push_back({"fx_mix", {0, 1, 0, 1}, 1, {Text("no"), undefined, Real(3), Real(4)},
                   "\"0|(null)|3|(null)\""});
  // A null text result comes back as an empty string.
  cases.push_back({"fx_null_text", {}, 1, {}, "\"\""});
  for (Case& c : cases) {
    const int32_t row = Define("fx.so", c.function, c.flags, c.text_result);
    ASSERT_GE(row, 0) << c.function;
    RValue result{};
    DLL_Call(row, int32_t(c.args.size()), c.args.data(), &result);
    EXPECT_EQ(Describe(result), c.expected) << c.function;
    RValue_Free(&result);
    for (RValue& v : c.args) RValue_Free(&v);
  }
}

TEST_F(DLLCallsTest, ManyRealsKeepTheirOrder) {
  Place("fx.so");
  // Argument k carries k, so the expected total is 1 + 4 + … + 256 = 1496.
  const int32_t sum16 = DefineReals("fx.so", "fx_sum16", 16);
  const int32_t sum5 = DefineReals("fx.so", "fx_sum5", 5);
  ASSERT_GE(sum16, 0);
  ASSERT_GE(sum5, 0);
  RValue args[16];
  double expected16 = 0;
  for (int i = 0; i < 16; ++i) {
    args[i] = Real(i + 1);
    expected16 += (i + 1) * (i + 1);
  }
  RValue result{};
  DLL_Call(sum16, 16, args, &result);
  EXPECT_EQ(result.real, expected16);
  // The first five of the same values go through the five-argument row, giving 55.
  DLL_Call(sum5, 5, args, &result);
  EXPECT_EQ(result.real, 1 + 4 + 9 + 16 + 25);
}

// The library gets a copy it may write into; the script's string keeps its
// text.
TEST_F(DLLCallsTest, TextsGoOutAsCopies) {
  Place("fx.so");
  const int32_t row = Define("fx.so", "fx_scribble", {1});
  ASSERT_GE(row, 0);
  RValue text = Text("shared");
  RValue result{};
  DLL_Call(row, 1, &text, &result);
  EXPECT_EQ(result.real, 1);
  EXPECT_STREQ(text.str->text, "shared");
  RValue_Free(&text);
}

TEST_F(DLLCallsTest, SecondDefinitionWrongCountsFreeAndExt) {
  Place("fx.so");
  const int32_t add = DefineReals("fx.so", "fx_add", 2);
  ASSERT_GE(add, 0);
  const int32_t tag = DefineReals("fx.so", "fx_tag", 0);
  // Both functions from fx.so share one loaded module.
  EXPECT_EQ(DLLTable_Row(tag)->module, DLLTable_Row(add)->module);
  // The same pair again: the same row, with the new types.
  EXPECT_EQ(DefineReals("fx.so", "fx_add", 2, 1), add);
  EXPECT_EQ(DLLTable_Row(add)->result_is_string, 1);
  // Defined once more with a real result: the same row, and still only two rows.
  EXPECT_EQ(DefineReals("fx.so", "fx_add", 2), add);
  EXPECT_EQ(DLLTable_Count(), 2);

  RValue args[3] = {Real(1), Real(2), Real(3)};
  // Starts as a string, so the checks show that a wrong call replaces it with the number 0.
  RValue result = Text("left over");
  // Counts 0, 1 and 3 against the defined 2 call nothing.
  for (int32_t wrong : {0, 1, 3}) {
    DLL_Call(add, wrong, args, &result);
    EXPECT_EQ(RValue_Kind(&result), KIND_NUMBER);
    EXPECT_EQ(result.real, 0) << wrong;
  }
  // Ids -1 and the row count, one past the last row, also answer 0.
  DLL_Call(-1, 2, args, &result);
  EXPECT_EQ(result.real, 0);
  DLL_Call(DLLTable_Count(), 2, args, &result);
  EXPECT_EQ(result.real, 0);

  // With calls disabled a valid call answers 0; once they are turned back on it answers 1 + 2 = 3.
  DLL_SetCallsDisabled(true);
  DLL_Call(add, 2, args, &result);
  EXPECT_EQ(result.real, 0);
  DLL_SetCallsDisabled(false);
  DLL_Call(add, 2, args, &result);
  EXPECT_EQ(result.real, 3);

  // Freed by the name scripts use; the rows stay and return 0.
  DLL_Free("fx.dll");
  // Both rows lose the module because they shared it.
  EXPECT_EQ(DLLTable_Row(add)->module, nullptr);
  EXPECT_EQ(DLLTable_Row(tag)->module, nullptr);
  DLL_Call(add, 2, args, &result);
  EXPECT_EQ(result.real, 0);
  // Defined again, the row takes the library loaded anew.
  EXPECT_EQ(DefineReals("fx.so", "fx_add", 2), add);
  DLL_Call(add, 2, args, &result);
  EXPECT_EQ(result.real, 3);
}

}  // namespace
