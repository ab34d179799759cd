// Extension packages read from writer-built EXTN chunks: the records kept,
// the maker's package dropped at preparation, the call tables by id, the
// refusals of malformed bodies, and the initialisation walk.
#include "runner/services/extension.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "runner/base/data_image.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/code_function.h"
#include "runner/io/save_area.h"
#include "runner/services/dll_calls.h"
#include "tests/data/data_test_support.h"
#include "tests/support/runtime_reset.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/scratch_folder.h"
#include "tools/datafile/extension_chunk.h"

namespace {

namespace fs = std::filesystem;
using datafile::ExtensionFileRecord;
using datafile::ExtensionFunctionRecord;
using datafile::ExtensionPackageRecord;
using Packages = std::vector<std::optional<ExtensionPackageRecord>>;

// Tests the extension loader against EXTN chunks that the datafile writer builds from a fixture of
// three package slots. Each test loads an image, then usually calls Extension_Prepare, and then
// looks up records, calls functions by id or runs the init and final walks. Load keeps the bytes
// in the fixture's image member, so the loaded records can point into them for the whole test.
// SetUp sets the game file inside a scratch folder and copies the library fixture there as fx.so.
// TearDown frees the extensions and empties the DLL table, so no test sees another's packages or
// rows.
ExtensionFunctionRecord Function(const char* name, int32_t id, const char* external,
                                 std::vector<int32_t> types = {}, int32_t return_type = 2) {
  // The defaults are no argument types and return type 2. In the calls below, type 2 arguments are
  // passed reals and type 1 arguments are passed strings.
  ExtensionFunctionRecord f;
  f.name = name;
  f.id = id;
  f.external_name = external;
  f.argument_types = std::move(types);
  f.return_type = return_type;
  return f;
}

// The maker's package (functions that must vanish), an empty slot, and
// the game's package: one library file, an empty file slot.
Packages Fixture() {
  // This is slot 0, the package that preparation removes. Its function id 7 lies above the game's
  // highest id of 6, so after preparation id 7 has no function and no table entry.
  ExtensionPackageRecord maker;
  maker.folder = "VaelGames";
  ExtensionFileRecord maker_file;
  maker_file.file_name = "fx.dll";
  maker_file.init_name = "maker_init";
  maker_file.functions = {Function("maker_add", 7, "fx_add", {2, 2})};
  maker.files = {maker_file};

  // The game package in slot 2 has ids 3, 1, 2, 4, 5, 6, -4 and 0. The highest is 6. ext_missing
  // names an export the library lacks, and ext_wide takes 17 arguments; the test expects neither
  // of them to get a DLL row.
  ExtensionPackageRecord game;
  game.folder = "GameExtension";
  game.second = "second";
  ExtensionFileRecord file;
  file.file_name = "fx.dll";
  file.init_name = "ext_init";
  file.final_name = "ext_final";
  file.functions = {Function("ext_add", 3, "fx_add", {2, 2}),
                    Function("ext_join", 1, "fx_join", {1, 1}, 1),
                    Function("ext_missing", 2, "fx_not_exported"),
                    Function("ext_init", 4, "fx_init"),
                    Function("ext_final", 5, "fx_final"),
                    Function("ext_init_calls", 6, "fx_init_calls"),
                    Function("ext_negative", -4, "fx_tag"),
                    Function("ext_wide", 0, "fx_sum16", std::vector<int32_t>(17, 2))};
  // The empty file slot is loaded as a file with a null name and zero functions, not dropped, so
  // file_count stays 2.
  game.files = {file, std::nullopt};
  // The empty middle slot keeps its place: the count stays 3 and Extension_Package(1) is null.
  return {maker, std::nullopt, game};
}

// The image holds the EXTN chunk that WriteExtn produces, closed by Finish. ChunkBody finds that
// chunk in it by name.
std::vector<uint8_t> Image(const Packages& packages) {
  datafile::DataFileWriter w;
  datafile::WriteExtn(w, packages);
  return w.Finish();
}

class ExtensionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The game file is set inside the scratch folder, and the library is copied into that same
    // folder.
    SaveArea_SetGameFile((folder.path() / "game.win").c_str());
    fs::copy_file(EXTENSION_FIXTURE_1, folder.path() / "fx.so");
  }
  void TearDown() override {
    // The extensions are freed before the DLL table is emptied, and both happen before the save
    // area and the runtime are reset.
    Extension_Free();
    DLLTable_SetLength(0);
    SaveArea_Reset();
    Runtime_ResetForTests();
  }

  // The bytes are kept in the member so that the loaded records, which may point into them,
  // outlive this call.
  bool Load(std::vector<uint8_t> bytes) {
    image = std::move(bytes);
    // The appended zero lies one byte past the length passed to the loader, so it is never counted
    // as chunk data.
    image.push_back(0);  // the loader's block ends in a zero byte
    const uint64_t body = data_test::ChunkBody(image, "EXTN");
    // The chunk's length is the word 4 bytes before its body, which is the size field of the chunk
    // header.
    const uint64_t length = data_test::WordAt(image, body - 4);
    return Extension_Load(DataImage{image.data(), image.size() - 1}, body, length);
  }

  static RValue Real(double x) {
    RValue v{};
    RValue_SetReal(&v, x);
    return v;
  }

  test_support::ScratchFolder folder;
  std::vector<uint8_t> image;
  // This collects the output console for the whole test; MalformedBodiesAreRefused reads and
  // clears it after each case.
  test_support::RecordingConsole output{OutputConsole};
};

TEST_F(ExtensionTest, RecordsAreKeptAsWritten) {
  ASSERT_TRUE(Load(Image(Fixture())));
  // Before preparation all three slots are present, including the null one in the middle.
  ASSERT_EQ(Extension_PackageCount(), 3);
  EXPECT_EQ(Extension_Package(1), nullptr);
  const CExtensionPackage* game = Extension_Package(2);
  ASSERT_NE(game, nullptr);
  EXPECT_STREQ(game->folder, "GameExtension");
  EXPECT_STREQ(game->second_text, "second");
  EXPECT_EQ(game->third_text, nullptr);
  ASSERT_EQ(game->file_count, 2);
  EXPECT_EQ(game->files[1]->file_name, nullptr);
  EXPECT_EQ(game->files[1]->function_count, 0);
  const CExtensionFile* file = game->files[0];
  EXPECT_STREQ(file->init_name, "ext_init");
  EXPECT_STREQ(file->final_name, "ext_final");
  ASSERT_EQ(file->function_count, 8);
  // The function at index 7 is the one with 17 arguments. Checking types 15 and 16 shows that
  // argument types past the sixteenth are kept.
  const CExtensionFunction* wide = file->functions[7];
  EXPECT_EQ(wide->argument_count, 17);
  EXPECT_EQ(wide->GetArgumentType(15), 2);
  EXPECT_EQ(wide->GetArgumentType(16), 2);
  EXPECT_EQ(file->functions[1]->GetArgumentType(0), 1);
  EXPECT_EQ(file->functions[1]->return_type, 1);
  // FindFunction on a single package returns the record's own pointer, not a copy.
  EXPECT_EQ(game->FindFunction("ext_join"), file->functions[1]);
  // Before preparation the maker's package still answers.
  EXPECT_EQ(Extension_FindFunction("maker_add"), 7);
}

TEST_F(ExtensionTest, PreparationDropsTheMakersPackageAndBuildsTheTables) {
  ASSERT_TRUE(Load(Image(Fixture())));
  ASSERT_TRUE(Extension_Prepare());
  // Preparation empties slot 0 but keeps the slot count.
  EXPECT_EQ(Extension_Package(0), nullptr);
  EXPECT_EQ(Extension_FindFunction("maker_add"), -1);
  // The result is 6, not 7: the negative id -4 and the removed package's id 7 do not count.
  EXPECT_EQ(Extension_HighestId(), 6);
  EXPECT_EQ(Extension_FindFunction("ext_add"), 3);
  // With the extension services installed, script name lookup resolves an extension name to
  // FUNCTION_INDEX_EXTENSION_BASE plus its id, here base + 3. The saved services are then
  // restored, and the names are marked changed again, so later lookups no longer see the extension
  // names.
  const ExtensionServices saved = g_ExtensionServices;
  g_ExtensionServices = {Extension_FindFunction, Extension_CallFunction};
  Code_Function_NamesChanged();
  int32_t index = -1;
  EXPECT_TRUE(Code_Function_Find("ext_add", &index));
  EXPECT_EQ(index, FUNCTION_INDEX_EXTENSION_BASE + 3);
  g_ExtensionServices = saved;
  Code_Function_NamesChanged();
  // Found rows; the export that is missing and the function of 17
  // arguments get none.
  EXPECT_GE(Extension_DLLRow(3), 0);
  // DLLRow gives -1 for a known id without a row and -2 for id 7, which lies outside the table of
  // ids 0 to 6.
  EXPECT_GE(Extension_DLLRow(1), 0);
  EXPECT_EQ(Extension_DLLRow(2), -1);
  EXPECT_EQ(Extension_DLLRow(0), -1);
  EXPECT_EQ(Extension_DLLRow(7), -2);
  // Both functions come from the same file, so their rows share one module.
  EXPECT_EQ(DLLTable_Row(Extension_DLLRow(3))->module, DLLTable_Row(Extension_DLLRow(1))->module);

  RValue args[2] = {Real(20), Real(22)};
  // The result is set to -5 first, so reading 42 afterwards (20 + 22) shows that the call wrote
  // it.
  RValue result = Real(-5);
  ASSERT_TRUE(Extension_CallFunction(3, 2, args, &result));
  EXPECT_EQ(result.real, 42);
  RValue texts[2] = {};
  RValue_SetString(&texts[0], "a");
  RValue_SetString(&texts[1], "b");
  // The two string arguments "a" and "b" come back joined as "a+b".
  ASSERT_TRUE(Extension_CallFunction(1, 2, texts, &result));
  EXPECT_STREQ(result.str->text, "a+b");
  for (RValue& v : texts) RValue_Free(&v);
  // A function without a row leaves the real 0.
  ASSERT_TRUE(Extension_CallFunction(2, 0, nullptr, &result));
  EXPECT_EQ(result.real, 0);
  // No function of that id: false, result untouched.
  RValue_SetReal(&result, 9);
  EXPECT_FALSE(Extension_CallFunction(7, 0, nullptr, &result));
  EXPECT_FALSE(Extension_CallFunction(-1, 0, nullptr, &result));
  EXPECT_EQ(result.real, 9);
}

TEST_F(ExtensionTest, AnEmptyChunkGivesTablesOfOneEntry) {
  // An empty package list still prepares successfully.
  ASSERT_TRUE(Load(Image({})));
  ASSERT_TRUE(Extension_Prepare());
  EXPECT_EQ(Extension_PackageCount(), 0);
  EXPECT_EQ(Extension_HighestId(), 0);
  // The tables hold only id 0, and no function has that id, so it has no row and the call fails.
  EXPECT_EQ(Extension_DLLRow(0), -1);
  RValue result = Real(1);
  EXPECT_FALSE(Extension_CallFunction(0, 0, nullptr, &result));
  // With nothing to run, the init walk succeeds.
  EXPECT_TRUE(Extension_RunInitFunctions());
}

TEST_F(ExtensionTest, InitialisationRunsTheExtensionFunctionOrReportsItsAbsence) {
  ASSERT_TRUE(Load(Image(Fixture())));
  ASSERT_TRUE(Extension_Prepare());
  RValue before = Real(0);
  // The counter that ext_init_calls reads is taken before and after the init walk. The test
  // expects a rise of exactly 1, which is the file's init function running once.
  ASSERT_TRUE(Extension_CallFunction(6, 0, nullptr, &before));
  EXPECT_TRUE(Extension_RunInitFunctions());
  RValue after = Real(0);
  ASSERT_TRUE(Extension_CallFunction(6, 0, nullptr, &after));
  EXPECT_EQ(after.real, before.real + 1);

  Packages packages = Fixture();
  // The init name no longer matches any function in the file, so the walk raises a message that
  // names it.
  packages[2]->files[0]->init_name = "nowhere";
  ASSERT_TRUE(Load(Image(packages)));
  ASSERT_TRUE(Extension_Prepare());
  EXPECT_EQ(test_support::RaisedMessage([] { Extension_RunInitFunctions(); }),
            "Could not locate initialization function nowhere");
  // The packages still carry the init name "nowhere"; only the finalization walk is run here, and
  // it reports the missing name "gone".
  packages[2]->files[0]->final_name = "gone";
  ASSERT_TRUE(Load(Image(packages)));
  ASSERT_TRUE(Extension_Prepare());
  EXPECT_EQ(test_support::RaisedMessage([] { Extension_RunFinalFunctions(); }),
            "Could not locate finalization function gone");
}

// Corrupted bodies are refused with a line; nothing stays loaded.
TEST_F(ExtensionTest, MalformedBodiesAreRefused) {
  // The offsets below are read from the uncorrupted image. The word at body holds the package
  // count, and body+12 holds the offset of slot 2, the game package. The file offset is read from
  // game+16 and the function offset from file+20. Each case writes a single word.
  const std::vector<uint8_t> good = Image(Fixture());
  const uint64_t body = data_test::ChunkBody(good, "EXTN");
  const uint32_t game = data_test::WordAt(good, body + 12);
  const uint32_t file = data_test::WordAt(good, game + 16);
  const uint32_t function = data_test::WordAt(good, file + 20);
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> corrupt;
  };
  const Case cases[] = {
      {"package count beyond the chunk",
       [&](auto& im) { data_test::SetWordAt(im, body, 0x40000000u); }},
      {"package offset outside the file",
       [&](auto& im) { data_test::SetWordAt(im, body + 12, 0xFFFFFF00u); }},
      {"file count beyond the file", [&](auto& im) { data_test::SetWordAt(im, game + 12, 1u << 29); }},
      {"negative file count", [&](auto& im) { data_test::SetWordAt(im, game + 12, 0xFFFFFFFFu); }},
      {"function offset 0", [&](auto& im) { data_test::SetWordAt(im, file + 20, 0); }},
      {"text outside the file", [&](auto& im) { data_test::SetWordAt(im, function, 0x7FFFFFF0u); }},
      {"id too large", [&](auto& im) { data_test::SetWordAt(im, function + 4, 65536); }},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy, so only one fault is present at a time.
    std::vector<uint8_t> bytes = good;
    c.corrupt(bytes);
    EXPECT_FALSE(Load(bytes)) << c.what;
    EXPECT_EQ(Extension_PackageCount(), 0) << c.what;
    // Each refusal writes a line starting "EXTN: " to the output console, and the text is cleared
    // so the next case must print its own line.
    EXPECT_NE(output.text.find("EXTN: "), std::string::npos) << c.what;
    output.text.clear();
  }
}

}  // namespace
