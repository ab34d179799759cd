// The file builtins as scripts call them: file numbers and their errors,
// text and binary files over the save area and the bundle, file and folder
// operations, the search and the file-name texts.
#include "runner/io/builtins_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runner/base/console.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/ds/builtins_json.h"
#include "runner/io/parameter_services.h"
#include "tests/support/builtin_call.h"
#include "tests/support/collected_test.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/save_area_fixture.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;

// Fixture that rebuilds the builtin table for each test and calls builtins through their rows by
// name. SetUp frees the table before registering, so rows left by an earlier test cannot shift the
// numbers checked here. The helpers below wrap CallRow so that each test reads one plain number or
// text and frees the result at once.
class FileBuiltinsTest : public CollectedTest {
 protected:
  // The registration order fixes the relative order of rows, and RegistersItsRowsInTableOrder
  // checks exactly that order, including the INI, HTTP, JSON, zip and CSV rows that sit after the
  // file rows.
  void SetUp() override {
    CollectedTest::SetUp();
    Code_Function_Free();
    FileBin_Register();
    FileText_Register();
    FileOps_Register();
    FileNames_Register();
    IniBuiltins_Register();
    Http_Register();
    JsonBuiltins_Register();
    Zip_Register();
    Csv_Register();
  }
  // The table is freed before the base teardown, so the next SetUp starts from an empty table.
  void TearDown() override {
    Code_Function_Free();
    CollectedTest::TearDown();
  }
  // A result that is not a number maps to -999, so a text or undefined result fails every
  // comparison against a count, a file number or -1.
  static double Number(const char* name, std::initializer_list<RValue> args) {
    RValue result = CallRow(name, args);
    const double x = RValue_Kind(&result) == KIND_NUMBER ? result.real : -999;
    RValue_Free(&result);
    return x;
  }
  // The result is rendered through AppendedText. An undefined result comes out as the text
  // "undefined", which the file_rename check relies on.
  static std::string Text(const char* name, std::initializer_list<RValue> args) {
    RValue result = CallRow(name, args);
    std::string text = AppendedText(result);
    RValue_Free(&result);
    return text;
  }
  // Only for the side effect. The result is freed unread.
  static void Call(const char* name, std::initializer_list<RValue> args) {
    RValue result = CallRow(name, args);
    RValue_Free(&result);
  }

  // The save area and the bundle that the builtins search. The tests write into and read from them
  // directly to set up and check files.
  SaveAreaFixture files_;
};

// Only increasing rows are required. EXPECT_GT allows gaps between names, so other rows may sit
// between these.
TEST_F(FileBuiltinsTest, RegistersItsRowsInTableOrder) {
  const char* names[] = {
      "file_bin_open", "file_bin_rewrite", "file_bin_close", "file_bin_position", "file_bin_size",
      "file_bin_seek", "file_bin_read_byte", "file_bin_write_byte", "file_text_open_from_string",
      "file_text_open_read", "file_text_open_write", "file_text_open_append", "file_text_close",
      "file_text_read_string", "file_text_read_real", "file_text_readln", "file_text_eof",
      "file_text_eoln", "file_text_write_string", "file_text_write_real", "file_text_writeln",
      "file_exists", "file_delete", "file_rename", "file_copy", "directory_exists",
      "directory_create", "directory_destroy", "file_find_first", "file_find_next",
      "file_find_close", "file_attributes", "filename_name", "filename_path", "filename_dir",
      "filename_drive", "filename_ext", "filename_change_ext", "parameter_count",
      "parameter_string", "environment_get_variable", "ini_open_from_string", "ini_open",
      "ini_close", "ini_read_string", "ini_read_real", "ini_write_string", "ini_write_real",
      "ini_key_exists", "ini_section_exists", "ini_key_delete", "ini_section_delete",
      "http_get_request_crossorigin", "http_set_request_crossorigin",
      "json_encode", "json_decode", "json_stringify", "json_parse", "zip_unzip", "load_csv",
  };
  // Starting at -1 lets the first name take row 0.
  int32_t previous = -1;
  for (const char* name : names) {
    const int32_t row = RowOf(name);
    EXPECT_GT(row, previous) << name;
    previous = row;
  }
}

// The setter accepts a value, yet the getter still returns empty text afterwards.
TEST_F(FileBuiltinsTest, TheCrossOriginSettingReadsEmpty) {
  Call("http_set_request_crossorigin", {String("use-credentials")});
  RValue result = CallRow("http_get_request_crossorigin", {});
  EXPECT_EQ(TextOf(result), "");
  RValue_Free(&result);
}

// Text and binary files number independently. Each kind hands out 1..31 on its own, so both loops
// reach 31 and the 32nd open of either kind raises.
TEST_F(FileBuiltinsTest, ThirtyOneFilesOfEachKind) {
  files_.WriteSave("f.txt", "x");
  for (int32_t n = 1; n <= 31; ++n) {
    EXPECT_EQ(Number("file_text_open_read", {String("f.txt")}), n);
    EXPECT_EQ(Number("file_bin_open", {String("f.txt"), Real(0)}), n);
  }
  EXPECT_EQ(RaisedMessage([] { Call("file_text_open_read", {String("f.txt")}); }),
            "Cannot open another file (maximum exceeded).");
  EXPECT_EQ(RaisedMessage([] { Call("file_bin_open", {String("f.txt"), Real(0)}); }),
            "Cannot open another file (maximum exceeded).");
  // Text number 7 and binary number 9 are freed in their own kinds. The next open of each kind
  // gets that freed number back, not 32.
  Call("file_text_close", {Real(7)});
  Call("file_bin_close", {Real(9)});
  EXPECT_EQ(Number("file_text_open_read", {String("f.txt")}), 7);
  EXPECT_EQ(Number("file_bin_open", {String("f.txt"), Real(0)}), 9);
}

// The builtins are called straight through VM_CallBuiltin with no instance, so the argument count
// equals the numbers given. 0 and 32 fall outside 1..31. Number 5 lies inside the range but was
// never opened, and its close is expected to give an empty message while the other builtins raise
// for it.
TEST_F(FileBuiltinsTest, ErrorsOfFileNumbers) {
  struct Case {
    const char* name;
    std::vector<double> args;
    const char* message;
  } cases[] = {
      {"file_text_close", {0}, "Trying to close text file that has not been opened."},
      {"file_text_close", {32}, "Trying to close text file that has not been opened."},
      {"file_text_close", {5}, ""},
      {"file_text_read_string", {5}, "File is not opened for reading."},
      {"file_text_eof", {32}, "File is not opened for reading."},
      {"file_text_writeln", {5}, "File not opened for writing."},
      {"file_bin_close", {5}, "Trying to close unopened file."},
      {"file_bin_rewrite", {0}, "Trying to rewrite unopened file."},
      {"file_bin_position", {31}, "File is not opened."},
      {"file_bin_read_byte", {32}, "File is not opened."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuiltinArgs args({});
    EXPECT_EQ(RaisedMessage([&] {
                std::vector<RValue> values;
                // VM_CallBuiltin takes an array of argument pointers, so each number is first made
                // into a real RValue. The vector must stay alive for the whole call.
                for (double x : c.args) values.push_back(Real(x));
                std::vector<RValue*> pointers;
                for (RValue& v : values) pointers.push_back(&v);
                RValue result = Undefined();
                VM_CallBuiltin(nullptr, nullptr, result, int32_t(values.size()), RowOf(c.name),
                               pointers.data());
                RValue_Free(&result);
              }),
              c.message);
  }
  // A text file open for writing is not open for reading, and the reverse.
  const double w = Number("file_text_open_write", {String("w.txt")});
  // The number from file_text_open_write is open, but only for writing, so a read raises the same
  // message as an unopened number.
  EXPECT_EQ(RaisedMessage([&] { Call("file_text_readln", {Real(w)}); }),
            "File is not opened for reading.");
}

// file_text_read_string stops before the line end. eoln reports 1 there, and readln then returns
// the rest of the line with its end, "\r\n". After "cd" eof is 1, and a further readln gives empty
// text.
TEST_F(FileBuiltinsTest, ReadingLinesAndTheirEnds) {
  files_.WriteSave("lines.txt", "ab\r\ncd");
  const double f = Number("file_text_open_read", {String("lines.txt")});
  EXPECT_EQ(Text("file_text_read_string", {Real(f)}), "ab");
  EXPECT_EQ(Number("file_text_eoln", {Real(f)}), 1);
  EXPECT_EQ(Text("file_text_readln", {Real(f)}), "\r\n");
  EXPECT_EQ(Text("file_text_read_string", {Real(f)}), "cd");
  EXPECT_EQ(Number("file_text_eof", {Real(f)}), 1);
  EXPECT_EQ(Text("file_text_readln", {Real(f)}), "");
  Call("file_text_close", {Real(f)});

  // A bare LF also ends a line. readln returns "ab\n" with its end, then "c", which has none.
  files_.WriteSave("lf.txt", "ab\nc");
  const double g = Number("file_text_open_read", {String("lf.txt")});
  EXPECT_EQ(Text("file_text_readln", {Real(g)}), "ab\n");
  EXPECT_EQ(Text("file_text_readln", {Real(g)}), "c");
  Call("file_text_close", {Real(g)});
}

// The LF inside "x\ny" is stored as CRLF, and writeln adds CRLF. write_real writes six significant
// digits and a space, so 3.14159265 becomes "3.14159 " and 100000000 becomes "1e+08 ". Nothing
// reaches the save area until close.
TEST_F(FileBuiltinsTest, WrittenTextReadsBackLineByLine) {
  const double f = Number("file_text_open_write", {String("hs.sav")});
  Call("file_text_write_string", {Real(f), String("x\ny")});
  Call("file_text_writeln", {Real(f)});
  Call("file_text_write_real", {Real(f), Real(3.14159265)});
  Call("file_text_write_real", {Real(f), Real(100000000)});
  EXPECT_FALSE(files_.ReadSave("hs.sav").has_value());
  Call("file_text_close", {Real(f)});
  EXPECT_EQ(files_.ReadSave("hs.sav"), "x\r\ny\r\n3.14159 1e+08 ");

  const double r = Number("file_text_open_read", {String("hs.sav")});
  EXPECT_EQ(Text("file_text_read_string", {Real(r)}), "x");
  Text("file_text_readln", {Real(r)});
  EXPECT_EQ(Text("file_text_read_string", {Real(r)}), "y");
  Text("file_text_readln", {Real(r)});
  // The written text kept six digits, so the value read back is 3.14159, not the 3.14159265 that
  // was written.
  EXPECT_EQ(Number("file_text_read_real", {Real(r)}), 3.14159);
  EXPECT_EQ(Number("file_text_read_real", {Real(r)}), 1e8);
  // Only the space after "1e+08" remains, which is still unread input.
  EXPECT_EQ(Number("file_text_eof", {Real(r)}), 0);  // the trailing space
  Call("file_text_close", {Real(r)});
}

// The opened text is read like a file, and closing it leaves no file named FileFromString in the
// save area.
TEST_F(FileBuiltinsTest, TextFromStringIsNeverWritten) {
  const double f = Number("file_text_open_from_string", {String("1 2")});
  EXPECT_EQ(Number("file_text_read_real", {Real(f)}), 1);
  EXPECT_EQ(Number("file_text_read_real", {Real(f)}), 2);
  Call("file_text_close", {Real(f)});
  EXPECT_FALSE(files_.ReadSave("FileFromString").has_value());
  // The recording lasts for the scope of debug and captures the debug console lines.
  RecordingConsole debug(DebugOutputConsole);
  // A number in place of the text returns -1 and logs the error instead of raising.
  EXPECT_EQ(Number("file_text_open_from_string", {Real(3)}), -1);
  EXPECT_EQ(debug.text, "ERROR!!! :: wrong type for filename\n");
}

// The file exists only in the bundle. Appending first copies "one\r\n" into the save area and
// writes there, and the bundle copy stays as it was.
TEST_F(FileBuiltinsTest, AppendingToABundleFileCopiesItIntoTheSaveArea) {
  files_.WriteBundle("log.txt", "one\r\n");
  const double f = Number("file_text_open_append", {String("log.txt")});
  Call("file_text_write_string", {Real(f), String("two")});
  Call("file_text_close", {Real(f)});
  EXPECT_EQ(files_.ReadSave("log.txt"), "one\r\ntwo");
  EXPECT_EQ(files_.ReadBundle("log.txt"), "one\r\n");
}

// The save area copy is read before the bundle copy of the same name. A name found in neither
// place returns -1 and logs the name.
TEST_F(FileBuiltinsTest, SaveAreaFirstForTextReads) {
  files_.WriteBundle("both.txt", "bundle");
  files_.WriteSave("both.txt", "save");
  const double f = Number("file_text_open_read", {String("both.txt")});
  EXPECT_EQ(Text("file_text_read_string", {Real(f)}), "save");
  Call("file_text_close", {Real(f)});
  RecordingConsole debug(DebugOutputConsole);
  EXPECT_EQ(Number("file_text_open_read", {String("missing.txt")}), -1);
  EXPECT_EQ(debug.text, "ERROR!!! :: Failed to open file: missing.txt\n");
}

// Function_File_Free writes out files still open of both kinds. 65 is the byte 'A'.
TEST_F(FileBuiltinsTest, OpenFilesAreWrittenBackAtExit) {
  const double t = Number("file_text_open_write", {String("t.txt")});
  Call("file_text_write_string", {Real(t), String("text")});
  const double b = Number("file_bin_open", {String("b.bin"), Real(1)});
  Call("file_bin_write_byte", {Real(b), Real(65)});
  Function_File_Free();
  EXPECT_EQ(files_.ReadSave("t.txt"), "text");
  EXPECT_EQ(files_.ReadSave("b.bin"), "A");
}

// Mode 1 starts from an empty file, so the ten bytes are replaced. 0x141 is stored as 0x41, 'A',
// keeping only the low byte, which makes the size 2.
TEST_F(FileBuiltinsTest, BinaryFiles) {
  files_.WriteSave("ten.bin", "0123456789");
  const double w = Number("file_bin_open", {String("ten.bin"), Real(1)});
  Call("file_bin_write_byte", {Real(w), Real(0x141)});
  Call("file_bin_write_byte", {Real(w), Real(66)});
  EXPECT_EQ(Number("file_bin_size", {Real(w)}), 2);
  {
    // Inside this scope the read error is recorded instead of raised. The read returns 0 and
    // leaves the error pending.
    ErrorSuppressScope scope;
    EXPECT_EQ(Number("file_bin_read_byte", {Real(w)}), 0);
    EXPECT_TRUE(scope.Pending());
  }
  Call("file_bin_close", {Real(w)});
  EXPECT_EQ(files_.ReadSave("ten.bin"), "AB");

  // Mode 2 keeps what it does not overwrite.
  const double rw = Number("file_bin_open", {String("ten.bin"), Real(2)});
  EXPECT_EQ(Number("file_bin_read_byte", {Real(rw)}), 'A');
  Call("file_bin_write_byte", {Real(rw), Real('z')});
  EXPECT_EQ(Number("file_bin_position", {Real(rw)}), 2);
  // At position 2 no byte is left, and the read raises.
  EXPECT_EQ(RaisedMessage([&] { Call("file_bin_read_byte", {Real(rw)}); }), "Error reading byte.");
  // A negative seek is clamped to position 0.
  Call("file_bin_seek", {Real(rw), Real(-5)});
  EXPECT_EQ(Number("file_bin_position", {Real(rw)}), 0);
  Call("file_bin_close", {Real(rw)});
  EXPECT_EQ(files_.ReadSave("ten.bin"), "Az");

  const double r = Number("file_bin_open", {String("ten.bin"), Real(0)});
  // file_bin_rewrite empties the file, and the following write of 'q' is kept even though the file
  // was opened in mode 0.
  Call("file_bin_write_byte", {Real(r), Real(1)});  // ignored in mode 0
  Call("file_bin_rewrite", {Real(r)});
  Call("file_bin_write_byte", {Real(r), Real('q')});
  Call("file_bin_close", {Real(r)});
  EXPECT_EQ(files_.ReadSave("ten.bin"), "q");

  RecordingConsole debug(DebugOutputConsole);
  // A missing file in mode 0 returns -1 and logs its name.
  EXPECT_EQ(Number("file_bin_open", {String("nowhere.bin"), Real(0)}), -1);
  EXPECT_EQ(debug.text, "Error opening binary file nowhere.bin\n");
}

// file_exists finds files in both the bundle and the save area.
TEST_F(FileBuiltinsTest, FileOperations) {
  files_.WriteBundle("bundled.txt", "b");
  files_.WriteSave("saved.txt", "s");
  files_.WriteSave("other.txt", "o");
  EXPECT_EQ(Number("file_exists", {String("bundled.txt")}), 1);
  EXPECT_EQ(Number("file_exists", {String("saved.txt")}), 1);
  EXPECT_EQ(Number("file_exists", {String("none.txt")}), 0);

  // Rename: bundle-only sets nothing; an existing target is never replaced.
  EXPECT_EQ(Text("file_rename", {String("bundled.txt"), String("x.txt")}), "undefined");
  EXPECT_EQ(Number("file_rename", {String("saved.txt"), String("other.txt")}), 0);
  EXPECT_EQ(files_.ReadSave("other.txt"), "o");
  EXPECT_EQ(Number("file_rename", {String("saved.txt"), String("renamed.txt")}), 1);
  EXPECT_EQ(files_.ReadSave("renamed.txt"), "s");
  // A target inside a folder that does not exist fails with 0.
  EXPECT_EQ(Number("file_rename", {String("renamed.txt"), String("no/folder.txt")}), 0);

  // Copy: from the bundle into the save area, replacing the target whole.
  EXPECT_EQ(Number("file_copy", {String("bundled.txt"), String("sub/copy.txt")}), 0);
  // The copy made the missing "sub" folder in the save area. file_copy returns 0 on success in
  // both cases shown.
  EXPECT_EQ(files_.ReadSave("sub/copy.txt"), "b");
  EXPECT_EQ(Number("file_copy", {String("renamed.txt"), String("sub/copy.txt")}), 0);
  EXPECT_EQ(files_.ReadSave("sub/copy.txt"), "s");
  // A missing source returns -1 and logs its name.
  RecordingConsole debug(DebugOutputConsole);
  EXPECT_EQ(Number("file_copy", {String("none.txt"), String("c.txt")}), -1);
  EXPECT_EQ(debug.text, "Unable to open source file none.txt\n");

  // Delete: the save area only.
  EXPECT_EQ(Number("file_delete", {String("bundled.txt")}), 0);
  // 0 here, and the bundle file is untouched.
  EXPECT_TRUE(files_.ReadBundle("bundled.txt").has_value());
  EXPECT_EQ(Number("file_delete", {String("other.txt")}), 1);
  EXPECT_FALSE(files_.ReadSave("other.txt").has_value());
}

// directory_create makes every missing level of "d/e" and returns 1. directory_exists sees folders
// in the save area and in the bundle alike.
TEST_F(FileBuiltinsTest, Folders) {
  EXPECT_EQ(Number("directory_exists", {String("d")}), 0);
  EXPECT_EQ(Number("directory_create", {String("d/e")}), 1);
  EXPECT_TRUE(fs::is_directory(files_.SavePath("d/e")));
  EXPECT_EQ(Number("directory_exists", {String("d")}), 1);
  fs::create_directories(files_.BundlePath("art"));
  EXPECT_EQ(Number("directory_exists", {String("art")}), 1);

  // A link inside goes, what it names stays.
  files_.WriteBundle("art/keep.png", "p");
  // The link inside d/e points at the bundle folder "art". Destroying d removes the link itself
  // but not keep.png behind it.
  fs::create_directory_symlink(files_.BundlePath("art"), files_.SavePath("d/e/link"));
  files_.WriteSave("d/e/f.txt", "f");
  Call("directory_destroy", {String("d")});
  EXPECT_FALSE(fs::exists(files_.SavePath("d")));
  EXPECT_EQ(files_.ReadBundle("art/keep.png"), "p");
}

// The save area and the bundle are searched as one: "a.sav" exists in both but is returned once.
// With attributes 0 the folder "dir.sav" is skipped. Once the matches run out, find_next keeps
// returning empty text, and it does so after find_file_close too.
TEST_F(FileBuiltinsTest, SearchOverTheSaveAreaAndTheBundle) {
  files_.WriteSave("a.sav", "");
  files_.WriteBundle("a.sav", "");
  files_.WriteBundle("b.sav", "");
  files_.WriteBundle("c.txt", "");
  files_.WriteBundle("noext", "");
  fs::create_directories(files_.BundlePath("dir.sav"));
  EXPECT_EQ(Text("file_find_first", {String("*.sav"), Real(0)}), "a.sav");
  EXPECT_EQ(Text("file_find_next", {}), "b.sav");
  EXPECT_EQ(Text("file_find_next", {}), "");
  EXPECT_EQ(Text("file_find_next", {}), "");
  Call("file_find_close", {});
  EXPECT_EQ(Text("file_find_next", {}), "");

  // Each mask is walked from find_first until the first empty name. Attribute 16 adds folders.
  // "*.*" also matches "noext", which has no dot. "?" stands for exactly one character. The
  // expected lists are in alphabetical order.
  struct Case {
    const char* mask;
    double attributes;
    std::vector<std::string> names;
  } cases[] = {
      {"*.sav", 16, {"a.sav", "b.sav", "dir.sav"}},
      {"*.*", 0, {"a.sav", "b.sav", "c.txt", "data.win", "noext"}},
      {"?.txt", 0, {"c.txt"}},
      {"*.none", 0, {}},
  };
  // Written after the first search, so it shows up only in these cases, in the "*.*" listing.
  files_.WriteBundle("data.win", "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    std::vector<std::string> names;
    for (std::string name = Text("file_find_first", {String(c.mask), Real(c.attributes)});
         !name.empty(); name = Text("file_find_next", {})) {
      names.push_back(name);
    }
    EXPECT_EQ(names, c.names);
  }
}

// A link in the save area that leads out of it names no folder there and
// shows no names of the folder it leads to; one that stays inside does.
TEST_F(FileBuiltinsTest, FoldersAndSearchesDoNotFollowLinksOutOfTheSaveArea) {
  // The folder lies outside the save area. Three links are made: an absolute link out, a relative
  // link out, and a relative link to "sub" inside. Each check below tells them apart.
  ScratchFolder elsewhere;
  const fs::path outside = elsewhere.path() / "outside";
  fs::create_directories(outside / "inner");
  files_.Write(outside / "secret.txt", "secret");
  files_.WriteSave("sub/a.txt", "a");
  fs::create_directory_symlink(outside, files_.SavePath("out"));
  // The target is made relative to the save folder, so this link leaves the area by a relative
  // path rather than an absolute one.
  fs::create_directory_symlink(fs::relative(outside, files_.SavePath("")),
                               files_.SavePath("rel_out"));
  fs::create_directory_symlink("sub", files_.SavePath("inside"));
  for (const char* name : {"out", "rel_out", "out/inner"}) {
    // Neither link leading out counts as a folder, nor does a real folder reached through one of
    // them ("out/inner").
    EXPECT_EQ(Number("directory_exists", {String(name)}), 0) << name;
  }
  EXPECT_EQ(Number("directory_exists", {String("inside")}), 1);
  // Collects names with attribute 16, so folders and links to folders are included, until
  // find_next returns empty.
  const auto found = [](const char* mask) {
    std::vector<std::string> names;
    for (std::string name = Text("file_find_first", {String(mask), Real(16)}); !name.empty();
         name = Text("file_find_next", {})) {
      names.push_back(name);
    }
    return names;
  };
  // The two links leading out are left out of the save area listing. The link that stays inside is
  // listed beside the folder it names.
  EXPECT_EQ(found("*"), (std::vector<std::string>{"inside", "sub"}));
  EXPECT_EQ(found("out/*"), std::vector<std::string>{});
  EXPECT_EQ(found("rel_out/*"), std::vector<std::string>{});
  EXPECT_EQ(found("inside/*"), std::vector<std::string>{"a.txt"});
}

// A plain file gives 32. A name starting with a dot adds 2. A folder and a missing name both give
// 0.
TEST_F(FileBuiltinsTest, Attributes) {
  files_.WriteSave("plain.txt", "");
  files_.WriteBundle(".hidden", "");
  fs::create_directories(files_.SavePath("folder"));
  EXPECT_EQ(Number("file_attributes", {String("plain.txt"), Real(0)}), 32);
  EXPECT_EQ(Number("file_attributes", {String(".hidden"), Real(0)}), 32 + 2);
  EXPECT_EQ(Number("file_attributes", {String("folder"), Real(0)}), 0);
  EXPECT_EQ(Number("file_attributes", {String("none"), Real(0)}), 0);
}

// Both '/' and '\' separate names. filename_path keeps the final separator and filename_dir drops
// it. A drive is only a letter with a colon. A bare name present in the save area maps to its full
// save folder, and one found nowhere gives empty text. For filename_change_ext, a missing dot is
// added and an empty extension removes the old one.
TEST_F(FileBuiltinsTest, FileNameTexts) {
  files_.WriteSave("here.txt", "");
  // parent_path of the save path with an empty name drops its trailing separator, which leaves the
  // save folder itself.
  const std::string save_folder = files_.SavePath("").parent_path().string();
  struct Case {
    const char* builtin;
    std::vector<const char*> args;
    std::string result;
  } cases[] = {
      {"filename_name", {"/a/b.txt"}, "b.txt"},
      {"filename_name", {"C:\\a\\b.txt"}, "b.txt"},
      {"filename_name", {"b"}, "b"},
      {"filename_ext", {"/a/b.txt"}, ".txt"},
      {"filename_ext", {"/a/b"}, ""},
      {"filename_drive", {"C:\\a\\b.txt"}, "C:"},
      {"filename_drive", {"/a/b.txt"}, ""},
      {"filename_path", {"/a/b.txt"}, "/a/"},
      {"filename_path", {"C:\\a\\b.txt"}, "C:\\a\\"},
      {"filename_dir", {"/a/b.txt"}, "/a"},
      {"filename_dir", {"C:\\a\\b.txt"}, "C:\\a"},
      {"filename_dir", {"/b.txt"}, ""},  // at the root: mapped, and found nowhere
      {"filename_path", {"here.txt"}, save_folder + "/"},
      {"filename_dir", {"here.txt"}, save_folder},
      {"filename_path", {"gone.txt"}, ""},
      {"filename_change_ext", {"save", "dat"}, "save.dat"},
      {"filename_change_ext", {"save", ".dat"}, "save.dat"},
      {"filename_change_ext", {"save.old", ""}, "save"},
      {"filename_change_ext", {"a.txt", "bak"}, "abak"},
      {"filename_change_ext", {"dir.d/a", ".b"}, "dir.b"},
  };
  for (const Case& c : cases) {
    // The trace names the builtin and its first argument, since several cases share one builtin.
    SCOPED_TRACE(std::string(c.builtin) + " " + c.args[0]);
    // The one-argument cases are the filename_ ones that split a path. The two-argument cases are
    // filename_change_ext.
    if (c.args.size() == 1) {
      EXPECT_EQ(Text(c.builtin, {String(c.args[0])}), c.result);
    } else {
      EXPECT_EQ(Text(c.builtin, {String(c.args[0]), String(c.args[1])}), c.result);
    }
  }
}

// Until g_ParameterServices is set, there are no parameters. The replacement reports two. Indexes
// -1 and 2 fall outside 0..1 and give empty text, as does an environment variable that is not set.
TEST_F(FileBuiltinsTest, ParametersAndEnvironment) {
  EXPECT_EQ(Number("parameter_count", {}), 0);
  EXPECT_EQ(Text("parameter_string", {Real(0)}), "");
  g_ParameterServices = {[] { return int32_t(2); },
                         [](int32_t i) { return i == 0 ? "hexbees" : "-headless"; }};
  EXPECT_EQ(Number("parameter_count", {}), 2);
  EXPECT_EQ(Text("parameter_string", {Real(1)}), "-headless");
  EXPECT_EQ(Text("parameter_string", {Real(-1)}), "");
  EXPECT_EQ(Text("parameter_string", {Real(2)}), "");
  // The variable is set only for the scope of set.
  ScopedEnv set("HEXBEES_TEST_VARIABLE", "value");
  EXPECT_EQ(Text("environment_get_variable", {String("HEXBEES_TEST_VARIABLE")}), "value");
  EXPECT_EQ(Text("environment_get_variable", {String("HEXBEES_TEST_UNSET")}), "");
}

// With no INI document open, every read, write and delete raises. The message depends on the kind
// of use.
TEST_F(FileBuiltinsTest, IniBuiltins) {
  struct Case {
    const char* name;
    int32_t count;
    const char* message;
  } errors[] = {
      {"ini_read_string", 3, "Trying to read from undefined INI file"},
      {"ini_read_real", 3, "Trying to read from undefined INI file"},
      {"ini_key_exists", 2, "Trying to read from undefined INI file"},
      {"ini_section_exists", 1, "Trying to read from undefined INI file"},
      {"ini_write_string", 3, "Trying to write to undefined INI file"},
      {"ini_write_real", 3, "Trying to write to undefined INI file"},
      {"ini_key_delete", 2, "Trying to change undefined INI file"},
      {"ini_section_delete", 1, "Trying to change undefined INI file"},
  };
  for (const Case& c : errors) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RaisedMessage([&] {
                // Three argument pointers are always built, and c.count tells the builtin how many
                // to take, so each builtin gets its own argument count.
                BuiltinArgs args({String("s"), String("k"), Real(1)});
                RValue result = Undefined();
                VM_CallBuiltin(nullptr, nullptr, result, c.count, RowOf(c.name), args.Pointers());
                RValue_Free(&result);
              }),
              c.message);
  }
  // Closing with nothing open returns empty text and raises nothing.
  EXPECT_EQ(Text("ini_close", {}), "");

  Call("ini_open", {String("opts.ini")});
  Call("ini_write_string", {String("a"), String("name"), String("  two words  ")});
  Call("ini_write_real", {String("a"), String("half"), Real(0.5)});
  Call("ini_write_string", {String("b"), String("gone"), String("x")});
  Call("ini_key_delete", {String("b"), String("gone")});
  Call("ini_open", {String("")});  // keeps the document
  EXPECT_EQ(Number("ini_key_exists", {String("a"), String("half")}), 1);
  EXPECT_EQ(Number("ini_section_exists", {String("c")}), 0);
  // Writes stay in memory until ini_close, which writes the file and returns its text.
  EXPECT_FALSE(files_.ReadSave("opts.ini").has_value());
  // Sections and keys are listed newest first: section b, left empty after its key was deleted,
  // comes before a, and half comes before name. Reals are stored quoted with six decimals, so 0.5
  // becomes "0.500000".
  EXPECT_EQ(Text("ini_close", {}), "[b]\r\n[a]\r\nhalf=\"0.500000\"\r\nname=\"  two words  \"\r\n");
  EXPECT_TRUE(files_.ReadSave("opts.ini").has_value());

  Call("ini_open", {String("opts.ini")});
  // The quotes are stripped, and the spaces inside them are kept.
  EXPECT_EQ(Text("ini_read_string", {String("a"), String("name"), String("")}), "  two words  ");
  EXPECT_EQ(Number("ini_read_real", {String("a"), String("half"), Real(9)}), 0.5);
  // A value that is not a number reads as 0, not as the default 9. Only a missing key gives the
  // default.
  EXPECT_EQ(Number("ini_read_real", {String("a"), String("name"), Real(9)}), 0);
  EXPECT_EQ(Number("ini_read_real", {String("a"), String("none"), Real(9)}), 9);
  // A missing key returns the default, given as a real, rendered as text.
  EXPECT_EQ(Text("ini_read_string", {String("a"), String("none"), Real(7)}), "7");
  Call("ini_section_delete", {String("b")});
  // The flush command writes at once and stores nothing.
  Call("ini_write_string", {String("SYSTEM_COMMAND"), String("INI_FILE_FLUSH"), String("NOW")});
  // Read back newest first: the keys come out in reverse.
  EXPECT_EQ(files_.ReadSave("opts.ini"), "[a]\r\nname=\"  two words  \"\r\nhalf=\"0.500000\"\r\n");
  Call("ini_close", {});

  // The same section twice. Parsing puts the later one first, so reads find k=2.
  Call("ini_open_from_string", {String("[s]\nk=1\n[s]\nk=2\n")});
  EXPECT_EQ(Text("ini_read_string", {String("s"), String("k"), String("")}), "2");
  EXPECT_EQ(Number("ini_read_real", {String("s"), String("k"), Real(0)}), 2);
  Call("ini_write_string", {String("s"), String("k"), String("3")});
  // The write changed the first-found copy, the one read from k=2, to 3. It is listed first, with
  // the older section and k=1 after it.
  EXPECT_EQ(Text("ini_close", {}), "[s]\r\nk=\"3\"\r\n[s]\r\nk=\"1\"\r\n");
}

}  // namespace
