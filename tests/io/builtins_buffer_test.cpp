// The buffer builtins as scripts call them: every message with the result
// the builtin leaves, the quiet queries, and the sequences of the game's
// JSON-struct library (text pieces, Base64, files, compression).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "runner/core/foundation/array.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/io/buffer.h"
#include "runner/io/buffer_surface.h"
#include "runner/io/save_area.h"
#include "tests/support/builtin_call.h"
#include "tests/support/collected_test.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;

// Fixture that empties the builtin table, then registers only the buffer rows and the compression
// rows. TearDown empties the table again, so no rows leak into other tests.
class BufferBuiltinsTest : public CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    Code_Function_Free();
    Buffer_Manager_Register();
    Buffer_RegisterCompressionFunctions();
    fs::create_directories(root_ / "game");
    SaveArea_SetProject("hexbees", false);
    SaveArea_SetGameFile((root_ / "game" / "data.win").c_str());
  }
  void TearDown() override {
    Code_Function_Free();
    SaveArea_Reset();
    CollectedTest::TearDown();
  }
  // The result as text ("undefined" for none), the call made with errors
  // suppressed, so the builtin returns what it set before raising.
  static std::string Quiet(const char* name, std::initializer_list<RValue> args) {
    ErrorSuppressScope scope;
    RValue result = CallRow(name, args);
    std::string text = RValue_Kind(&result) == KIND_PTR ? "ptr" : AppendedText(result);
    RValue_Free(&result);
    return text;
  }
  // Number and bool results are read from real directly; any other kind goes through
  // RValue_ToReal.
  static double Number(const char* name, std::initializer_list<RValue> args) {
    RValue result = CallRow(name, args);
    double x = RValue_Kind(&result) == KIND_NUMBER || RValue_Kind(&result) == KIND_BOOL
                   ? result.real
                   : RValue_ToReal(&result);
    RValue_Free(&result);
    return x;
  }
  static std::string Text(const char* name, std::initializer_list<RValue> args) {
    RValue result = CallRow(name, args);
    std::string text = TextOf(result);
    RValue_Free(&result);
    return text;
  }

  ScratchFolder scratch_;
  const fs::path root_ = scratch_.path();
  ScopedEnv data_home_{"XDG_DATA_HOME", (root_ / "xdg_data").c_str()};
};

TEST_F(BufferBuiltinsTest, RegistersItsRowsInTableOrder) {
  const char* names[] = {
      "buffer_create",        "buffer_delete",          "buffer_write",
      "buffer_read",          "buffer_poke",            "buffer_peek",
      "buffer_seek",          "buffer_save",            "buffer_save_ext",
      "buffer_load",          "buffer_load_ext",        "buffer_load_partial",
      "buffer_save_async",    "buffer_load_async",      "buffer_async_group_begin",
      "buffer_async_group_end", "buffer_async_group_option",
      "buffer_copy",          "buffer_exists",          "buffer_get_type",
      "buffer_get_alignment", "buffer_fill",            "buffer_get_size",
      "buffer_tell",          "buffer_resize",          "buffer_md5",
      "buffer_sha1",          "buffer_crc32",           "buffer_base64_encode",
      "buffer_base64_decode", "buffer_base64_decode_ext", "buffer_sizeof",
      "buffer_get_address",   "buffer_get_surface",     "buffer_set_surface",
      "buffer_compress",      "buffer_decompress",
  };
  int32_t previous = -1;
  for (const char* name : names) {
    // Rows must strictly increase in the listed order. Only the relative order is checked, not
    // that the rows are contiguous.
    const int32_t row = RowOf(name);
    EXPECT_GT(row, previous) << name;
    previous = row;
  }
}

TEST_F(BufferBuiltinsTest, MessagesAndTheResultsLeftBehind) {
  // Of the two buffers made here, b is fixed at 4 bytes and held is a grow buffer.
  const int32_t b = int32_t(Number("buffer_create", {Real(4), Real(BUFFER_FIXED), Real(1)}));
  const int32_t held = int32_t(Number("buffer_create", {Real(4), Real(BUFFER_GROW), Real(1)}));
  // Two extra references make buffer_delete refuse held, citing 2 others.
  Buffer_Get(held)->AddRef();
  Buffer_Get(held)->AddRef();
  // Seeking b to its end makes the buffer_read case fall outside the data.
  Number("buffer_seek", {Real(b), Real(BUFFER_SEEK_END), Real(0)});

  struct Case {
    const char* name;
    std::function<std::vector<RValue>()> args;
    std::string message;
    std::string result;
  };
  auto r = [](std::initializer_list<double> xs) {
    std::vector<RValue> v;
    for (double x : xs) v.push_back(Real(x));
    return v;
  };
  // Index 99 never names a buffer, since only two exist throughout.
  const std::string illegal = "Illegal Buffer Index 99";
  // Each row gives the builtin, its arguments, the message it raises, and the result it leaves
  // when errors are suppressed.
  const Case cases[] = {
      {"buffer_create", [&] { return r({-1, 1, 1}); }, "buffer_create: Illegal size -1", "-1"},
      {"buffer_create", [&] { return r({0, 1, 0}); }, "buffer_create: Illegal alignment size 0", "-1"},
      {"buffer_create", [&] { return r({0, 1, 1025}); }, "buffer_create: Illegal alignment size 1025",
       "-1"},
      {"buffer_create", [&] { return r({4, 9, 1}); },
       "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
       "buffer_vbuffer",
       "-1"},
      {"buffer_delete", [&] { return r({double(held)}); }, "Cannot delete buffer, it's in use by 2 others",
       "undefined"},
      {"buffer_read", [&] { return r({double(b), BUFFER_U8}); },
       "Attempting to read from outside the buffer, returning 0", "0"},
      {"buffer_write", [&] { return r({99, BUFFER_U8, 1}); }, illegal, "-1"},
      {"buffer_read", [&] { return r({99, BUFFER_U8}); }, illegal, "0"},
      {"buffer_poke", [&] { return r({99, 0, BUFFER_U8, 1}); }, illegal, "undefined"},
      {"buffer_peek", [&] { return r({99, 0, BUFFER_U8}); }, illegal, "undefined"},
      {"buffer_seek", [&] { return r({99, 0, 0}); }, illegal, "-1"},
      {"buffer_save", [&] { return std::vector<RValue>{Real(99), String("f")}; }, illegal, "0"},
      {"buffer_save_ext", [&] { return std::vector<RValue>{Real(99), String("f"), Real(0), Real(1)}; },
       illegal, "undefined"},
      {"buffer_load_ext", [&] { return std::vector<RValue>{Real(99), String("f"), Real(0)}; }, illegal,
       "undefined"},
      {"buffer_load_partial",
       [&] { return std::vector<RValue>{Real(99), String("f"), Real(0), Real(1), Real(0)}; }, illegal,
       "undefined"},
      {"buffer_copy", [&] { return r({99, 0, 1, double(b), 0}); }, "Illegal Source Buffer Index 99", "0"},
      {"buffer_copy", [&] { return r({double(b), 0, 1, 98, 0}); },
       "Illegal Destination Buffer Index 98", "0"},
      {"buffer_copy", [&] { return r({double(b), 0, 1, double(b), 0}); },
       "Source and Destination buffers can't be the same", "0"},
      {"buffer_fill", [&] { return r({99, 0, BUFFER_U8, 1, 1}); }, illegal, "undefined"},
      {"buffer_get_size", [&] { return r({99}); }, illegal, "-1"},
      {"buffer_tell", [&] { return r({99}); }, illegal, "-1"},
      {"buffer_resize", [&] { return r({99, 8}); }, illegal, "undefined"},
      {"buffer_md5", [&] { return r({99, 0, -1}); }, illegal, "undefined"},
      {"buffer_sha1", [&] { return r({99, 0, -1}); }, illegal, "undefined"},
      {"buffer_crc32", [&] { return r({99, 0, -1}); }, illegal, "undefined"},
      {"buffer_base64_encode", [&] { return r({99, 0, -1}); }, illegal, "undefined"},
      {"buffer_base64_decode_ext", [&] { return std::vector<RValue>{Real(99), String("YQ=="), Real(0)}; },
       illegal, "undefined"},
      {"buffer_get_address", [&] { return r({99}); }, illegal, "ptr"},
      {"buffer_get_surface", [&] { return r({99, 0, 0}); }, illegal, "undefined"},
      {"buffer_set_surface", [&] { return r({99, 0, 0}); }, illegal, "undefined"},
      {"buffer_get_surface", [&] { return r({double(b), 5, 0}); }, "surface does not exist 5",
       "undefined"},
      {"buffer_set_surface", [&] { return r({double(b), 6, 0}); }, "surface does not exist 6",
       "undefined"},
      {"buffer_compress", [&] { return r({99, 0, -1}); },
       "Error in buffer_compress(): Illegal Buffer Index", "-1"},
      {"buffer_decompress", [&] { return r({99}); }, "Error in buffer_compress(): Illegal Buffer Index",
       "-1"},
  };
  // Each case is called twice: once to capture the raised message, and once under suppression to
  // see the result left behind.
  for (const Case& c : cases) {
    auto call = [&] {
      std::vector<RValue> values = c.args();
      RValue result = Undefined();
      std::vector<RValue*> pointers;
      for (RValue& v : values) pointers.push_back(&v);
      // Release frees the arguments and the result, and resets the text arena, however the call is
      // left, including by unwinding.
      struct Release {
        std::vector<RValue>& values;
        RValue& result;
        ~Release() {
          for (RValue& v : values) RValue_Free(&v);
          RValue_Free(&result);
          ArgTextArena_Reset();
        }
      } release{values, result};
      // Calls the builtin by its row with no self or other instance.
      VM_CallBuiltin(nullptr, nullptr, result, int32_t(values.size()), RowOf(c.name),
                     pointers.data());
      return RValue_Kind(&result) == KIND_PTR ? std::string("ptr") : AppendedText(result);
    };
    EXPECT_EQ(RaisedMessage(call), c.message) << c.name;
    std::string left;
    {
      ErrorSuppressScope scope;
      left = call();
      // Suppression must still record the error as pending.
      EXPECT_TRUE(scope.Pending()) << c.name;
    }
    EXPECT_EQ(left, c.result) << c.name;
  }
  // Only b and held remain, so none of the refused calls left a slot or a buffer behind.
  EXPECT_EQ(Buffer_CountInUse(), 2) << "no refusal leaves a buffer or a slot behind";
  // The two extra references are dropped again.
  Buffer_Get(held)->Release();
  Buffer_Get(held)->Release();
}

TEST_F(BufferBuiltinsTest, QuietQueries) {
  // This is the first buffer made in the test, and later checks expect it at index 0.
  const int32_t b = int32_t(Number("buffer_create", {Real(0), Real(BUFFER_WRAP), Real(8)}));
  // A numeric string is taken as an index, so "0" finds b. Arrays, non-numeric text, a string with
  // no text, and other values are reported as not existing.
  EXPECT_EQ(Quiet("buffer_exists", {String("0")}), "1");
  RValue array = Undefined();
  RValue_GetWritableElement(&array, 0);
  EXPECT_EQ(Quiet("buffer_exists", {array}), "0");
  EXPECT_EQ(Quiet("buffer_exists", {String("not a number")}), "0");
  EXPECT_EQ(Quiet("buffer_exists", {OfKind(KIND_STRING)}), "0");  // a string without text
  EXPECT_EQ(Quiet("buffer_exists", {Int64(0)}), "1");
  EXPECT_EQ(Quiet("buffer_get_type", {Int32(b)}), "2");
  // Bool false is read as index 0 and finds b's alignment of 8.
  EXPECT_EQ(Quiet("buffer_get_alignment", {Bool(false)}), "8");
  EXPECT_EQ(Number("buffer_get_size", {Real(b)}), 0);
  // Deleting index 99 under suppression changes nothing.
  Quiet("buffer_delete", {Real(99)});
  Quiet("buffer_delete", {Real(b)});
  EXPECT_EQ(Quiet("buffer_exists", {Real(b)}), "0");
  // After deletion the type and alignment queries give -1 without raising, while buffer_get_size
  // raises.
  EXPECT_EQ(Quiet("buffer_get_type", {Real(b)}), "-1");
  EXPECT_EQ(Quiet("buffer_get_alignment", {Real(-1)}), "-1");
  EXPECT_EQ(RaisedMessage([&] { Number("buffer_get_size", {Real(b)}); }), "Illegal Buffer Index 0");
  // A string has no fixed size and gives 0, f16 gives 2, and the unknown type 40 gives 0.
  EXPECT_EQ(Number("buffer_sizeof", {Real(BUFFER_STRING)}), 0);
  EXPECT_EQ(Number("buffer_sizeof", {Real(BUFFER_F16)}), 2);
  EXPECT_EQ(Number("buffer_sizeof", {Real(40)}), 0);
  RValue_Free(&array);
}

// The JSON-struct library's text pieces: written into a small grow buffer,
// read back whole as one string.
TEST_F(BufferBuiltinsTest, TextPiecesReadBackAsOneString) {
  const int32_t b = int32_t(Number("buffer_create", {Real(64), Real(BUFFER_GROW), Real(1)}));
  std::string whole;
  // Pieces 0..9 are 11 bytes and 10..19 are 12, making 230 bytes of text with no terminators
  // between them.
  for (int i = 0; i < 20; ++i) {
    const std::string piece = "{\"piece\":" + std::to_string(i) + "}";
    whole += piece;
    RValue text = String(piece.c_str());
    EXPECT_EQ(Buffer_Write(b, BUFFER_TEXT, &text), 0);
    RValue_Free(&text);
  }
  // The single zero byte ends the string. 231 bytes exceed 64 and then 128, so the grow buffer
  // doubles twice, to 256.
  EXPECT_EQ(Number("buffer_write", {Real(b), Real(BUFFER_U8), Real(0)}), 0);
  EXPECT_EQ(Number("buffer_get_size", {Real(b)}), 256);
  EXPECT_EQ(Number("buffer_seek", {Real(b), Real(BUFFER_SEEK_START), Real(0)}), 0);
  EXPECT_EQ(Text("buffer_read", {Real(b), Real(BUFFER_STRING)}), whole);
  // The read stops after the terminator: 230 + 1 = 231.
  EXPECT_EQ(Number("buffer_tell", {Real(b)}), double(whole.size() + 1));
}

// A string rewritten byte by byte in a fixed buffer of n + 1 bytes, its
// first n bytes Base64-encoded, and decoded again into exactly n bytes.
TEST_F(BufferBuiltinsTest, Base64OfABufferRewrittenByteByByte) {
  const std::string plain = "best times: 42";
  const auto n = double(plain.size());
  // The 14 characters and their terminating zero exactly fill n + 1 = 15 bytes.
  const int32_t b = int32_t(Number("buffer_create", {Real(n + 1), Real(BUFFER_FIXED), Real(1)}));
  RValue text = String(plain.c_str());
  EXPECT_EQ(Buffer_Write(b, BUFFER_STRING, &text), 0);
  RValue_Free(&text);
  Number("buffer_seek", {Real(b), Real(BUFFER_SEEK_START), Real(0)});
  // Each byte is peeked at its index, XORed with 0x20, and written back at the matching position.
  // The space becomes a zero byte.
  for (int32_t i = 0; i < int32_t(plain.size()); ++i) {
    const double byte = Number("buffer_peek", {Real(b), Real(i), Real(BUFFER_U8)});
    RValue next = Real(double(uint8_t(byte) ^ 0x20));
    EXPECT_EQ(Buffer_Write(b, BUFFER_U8, &next), 0);
  }
  // Only the first n bytes are encoded, so the terminator is left out.
  const std::string encoded = Text("buffer_base64_encode", {Real(b), Real(0), Real(n)});
  EXPECT_EQ(encoded, "QkVTVABUSU1FUxoAFBI=");
  // Decoding makes a new buffer of exactly n bytes, which reports type 1 and encodes back to the
  // same text.
  const int32_t decoded = int32_t(Number("buffer_base64_decode", {String(encoded.c_str())}));
  ASSERT_GE(decoded, 0);
  EXPECT_EQ(Number("buffer_get_size", {Real(decoded)}), n);
  EXPECT_EQ(Quiet("buffer_get_type", {Real(decoded)}), "1");
  EXPECT_EQ(Text("buffer_base64_encode", {Real(decoded), Real(0), Real(-1)}), encoded);
  // Empty text decodes to -1 and leaves no new slot; the count stays at the two buffers.
  EXPECT_EQ(Number("buffer_base64_decode", {String("")}), -1);
  EXPECT_EQ(Buffer_CountInUse(), 2);
}

TEST_F(BufferBuiltinsTest, SaveAndLoadThroughTheSaveArea) {
  const int32_t b = int32_t(Number("buffer_create", {Real(0), Real(BUFFER_GROW), Real(1)}));
  RValue text = String("saved bytes");
  // "saved bytes" is 11 characters plus a terminator, which is why the loaded size is 12.
  Buffer_Write(b, BUFFER_STRING, &text);
  RValue_Free(&text);
  EXPECT_EQ(Number("buffer_save", {Real(b), String("hs/buffer.sav")}), 0);
  const int32_t loaded = int32_t(Number("buffer_load", {String("hs/buffer.sav")}));
  ASSERT_GE(loaded, 0);
  EXPECT_EQ(Number("buffer_get_size", {Real(loaded)}), 12);
  EXPECT_EQ(Text("buffer_read", {Real(loaded), Real(BUFFER_STRING)}), "saved bytes");

  // buffer_save gives 0 whether or not the file was written.
  EXPECT_EQ(Number("buffer_save", {Real(b), String("")}), 0);

  RecordingConsole console(DebugOutputConsole);
  // A missing file gives -1, a console line, and no new buffer.
  EXPECT_EQ(Number("buffer_load", {String("missing.sav")}), -1);
  EXPECT_EQ(console.text, "ERROR!!! :: Failed to open file: missing.sav for buffer_load()\n");
  EXPECT_EQ(Buffer_CountInUse(), 2);

  // File bytes 6..10, "bytes", are written from offset 1 of b over "saved bytes". Bytes 6 onward
  // are untouched, which leaves "s" + "bytes" + "bytes".
  CallRow("buffer_load_partial", {Real(b), String("hs/buffer.sav"), Real(6), Real(5), Real(1)});
  EXPECT_EQ(Text("buffer_peek", {Real(b), Real(0), Real(BUFFER_STRING)}), "sbytesbytes");
}

TEST_F(BufferBuiltinsTest, CompressAndDecompress) {
  // A fast buffer of 100 bytes at alignment 4, filled with the repeating values 0..6.
  const int32_t source = int32_t(Number("buffer_create", {Real(100), Real(BUFFER_FAST), Real(4)}));
  for (int i = 0; i < 100; ++i) {
    RValue byte = Real(i % 7);
    Buffer_Write(source, BUFFER_U8, &byte);
  }
  const int32_t packed = int32_t(Number("buffer_compress", {Real(source), Real(0), Real(-1)}));
  ASSERT_GE(packed, 0);
  // The packed buffer reports type 3 and alignment 4, the same as the source. Its position is at
  // its end.
  EXPECT_EQ(Quiet("buffer_get_type", {Real(packed)}), "3");
  EXPECT_EQ(Quiet("buffer_get_alignment", {Real(packed)}), "4");
  EXPECT_EQ(Number("buffer_tell", {Real(packed)}), Number("buffer_get_size", {Real(packed)}));
  const int32_t unpacked = int32_t(Number("buffer_decompress", {Real(packed)}));
  ASSERT_GE(unpacked, 0);
  EXPECT_EQ(Number("buffer_get_size", {Real(unpacked)}), 100);
  // Matching CRCs show the round trip restored all 100 bytes.
  EXPECT_EQ(Number("buffer_crc32", {Real(unpacked), Real(0), Real(-1)}),
            Number("buffer_crc32", {Real(source), Real(0), Real(-1)}));

  RecordingConsole console(DebugOutputConsole);
  // Raw bytes are not a zlib stream: Z_DATA_ERROR (-3) is logged and -1 returned.
  EXPECT_EQ(Number("buffer_decompress", {Real(source)}), -1);
  EXPECT_EQ(console.text.rfind("inflate failed with error:-3 ", 0), 0u) << console.text;
  const int32_t empty = int32_t(Number("buffer_create", {Real(8), Real(BUFFER_FIXED), Real(1)}));
  EXPECT_EQ(Number("buffer_compress", {Real(empty), Real(0), Real(-1)}), -1);
  // Source, packed, unpacked and the empty fixed buffer are in use; the failed calls added none.
  EXPECT_EQ(Buffer_CountInUse(), 4);
}

}  // namespace
