// Vertex buffers through their builtins, with the checked writers and with
// the release-mode ones: the edge cases of building, submitting, freezing
// and making buffers from buffers, the batch's chunks on a recording
// device, and the pixels of a submitted and of a frozen buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/gpu/recording/gpu_recording_device.h"
#include "runner/core/foundation/ibuffer.h"
#include "runner/core/script/code_function.h"
#include "runner/io/buffer.h"
#include "runner/render/frame.h"
#include "runner/render/vertex_batch.h"
#include "runner/render/vertex_buffer.h"
#include "runner/render/vertex_format.h"
#include "tests/render/render_test_support.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_test_support.h"

namespace {

using render_test::BackEndTest;
using test_support::CallRow;
using test_support::RaisedMessage;
using test_support::Real;

// Each test runs twice, once with the checked writers and once with the release-mode ones, as
// chosen by the parameter. SetUp records draws through a GpuRecordingDevice, registers the format,
// vertex and buffer-row builtins afresh, selects the writer mode and clears draws left from
// start-up; TearDown frees vertex buffers, formats and plain buffers before the back end goes.
class VertexBufferTest : public BackEndTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    render_test::Wrapper() = [this](IGpuDevice* inner) {
      recording_ = new GpuRecordingDevice(inner);
      return recording_;
    };
    Start(0);
    Code_Function_Free();
    VertexFormat_RegisterBuiltins();
    Vertex_RegisterBuiltins();
    Vertex_RegisterBufferRows();
    Vertex_SetCheckedBuiltins(Checked());
    GR_D3D_FlushVerts();
    recording_->ClearDraws();
  }
  void TearDown() override {
    VertexBuffer_FreeAll();
    VertexFormat_FreeAll();
    Buffer_FreeAll();
    Code_Function_Free();
    BackEndTest::TearDown();
  }

  static bool Checked() { return GetParam(); }

  // Wraps each double as a real RValue, calls the builtin found by its row name, and returns the
  // result if it is a number; -12345 marks any other result, and no expectation here uses that
  // value.
  static double Call(const char* name, std::initializer_list<double> args = {}) {
    std::vector<RValue> values;
    for (double a : args) values.push_back(Real(a));
    std::vector<RValue*> pointers;
    for (RValue& v : values) pointers.push_back(&v);
    RValue result;
    RValue_SetUndefined(&result);
    VM_CallBuiltin(nullptr, nullptr, result, int32_t(values.size()), test_support::RowOf(name),
                   pointers.data());
    return RValue_Kind(&result) == KIND_NUMBER ? result.real : -12345;
  }
  // Returns the message the builtin raises, as captured by RaisedMessage.
  static std::string Raised(const char* name, std::initializer_list<double> args) {
    return RaisedMessage([&] { Call(name, args); });
  }

  // Begins a format, calls each adder with no arguments, and returns the id that vertex_format_end
  // gives.
  static int32_t Format(std::initializer_list<const char*> adders) {
    Call("vertex_format_begin");
    for (const char* adder : adders) Call(adder);
    return int32_t(Call("vertex_format_end"));
  }
  // (position 3d, colour, texcoord): the built-in stride-24 order differs.
  static int32_t Pct() {
    return Format({"vertex_format_add_position_3d", "vertex_format_add_colour",
                   "vertex_format_add_texcoord"});
  }
  // Writes one whole vertex in Pct's order: a position with z of 0, the colour at alpha 1, and
  // texcoord (0, 0).
  static void Vertex(double buffer, double x, double y, uint32_t colour = 0xFFFFFF) {
    Call("vertex_position_3d", {buffer, x, y, 0});
    Call("vertex_colour", {buffer, double(colour), 1});
    Call("vertex_texcoord", {buffer, 0, 0});
  }
  // A buffer of n triangle-list vertices in the format.
  static double Filled(int32_t format, int32_t n) {
    const double b = Call("vertex_create_buffer");
    Call("vertex_begin", {b, double(format)});
    for (int32_t i = 0; i < n; ++i) Vertex(b, i % 7, i % 5);
    Call("vertex_end", {b});
    return b;
  }

  // Flushes first so that a pending batch is counted, then returns each draw's vertex count and
  // clears the record.
  std::vector<int32_t> DrawCounts() {
    GR_D3D_FlushVerts();
    std::vector<int32_t> counts;
    for (const GpuDrawRecord& draw : recording_->Draws()) counts.push_back(draw.vertexCount);
    recording_->ClearDraws();
    return counts;
  }

  GpuRecordingDevice* recording_ = nullptr;
};

// Sizes are in bytes. The plain creator gives 32768 and the _ext form gives at least 256, so 0 and
// 100 become 256 while 1000 stays; -1 and 4294967296 x 4 are refused with a message naming
// vertex_create_buffer_ext.
TEST_P(VertexBufferTest, CreationSizesAndSlots) {
  struct Case {
    const char* builtin;
    std::initializer_list<double> args;
    double capacity;  // -1: refused
  };
  const Case cases[] = {
      {"vertex_create_buffer", {}, 32768},
      {"vertex_create_buffer_ext", {0}, 256},
      {"vertex_create_buffer_ext", {100}, 256},
      {"vertex_create_buffer_ext", {1000}, 1000},
      {"vertex_create_buffer_ext", {-1}, -1},
      {"vertex_create_buffer_ext", {4294967296.0 * 4}, -1},
  };
  for (const Case& c : cases) {
    if (c.capacity < 0) {
      EXPECT_NE(std::string::npos, Raised(c.builtin, c.args).find("vertex_create_buffer_ext:"));
      continue;
    }
    const double b = Call(c.builtin, c.args);
    EXPECT_EQ(c.capacity, Call("vertex_get_buffer_size", {b})) << c.builtin;
  }
  VertexBuffer_FreeAll();
  // After everything is freed, ids 0 to 31 come out in order and id 32 grows the slot table to 64;
  // with 7 and 3 deleted, 3 is handed out before 7.
  for (int32_t i = 0; i < 32; ++i) EXPECT_EQ(i, Call("vertex_create_buffer_ext", {1}));
  EXPECT_EQ(32, Call("vertex_create_buffer_ext", {1}));
  EXPECT_EQ(64, g_VertexBuffers.capacity);
  Call("vertex_delete_buffer", {7});
  Call("vertex_delete_buffer", {3});
  EXPECT_EQ(3, Call("vertex_create_buffer_ext", {1}));
  // An id past the table, a deleted id and a negative id each raise their own message.
  EXPECT_EQ("vertex_delete_buffer: Invalid vertex buffer specified",
            Raised("vertex_delete_buffer", {3000}));
  EXPECT_EQ("Vertex Buffer index is out of range", Raised("vertex_get_buffer_size", {7}));
  EXPECT_EQ("vertex_get_number: specified vertex buffer doesn't exists",
            Raised("vertex_get_number", {-1}));
}

// What the writers do with a vertex; the checked forms find elements, the
// release-mode ones write in the format's order.
TEST_P(VertexBufferTest, WritersFillVerticesAndRefuseWhatTheyCannotWrite) {
  const int32_t pct = Pct();
  const int32_t two_positions = Format({"vertex_format_add_position", "vertex_format_add_position"});
  const int32_t floats = Format({"vertex_format_add_texcoord", "vertex_format_add_position"});
  // b holds 256 bytes; the three formats are the stride-24 pct, one of two float2 positions, and
  // one of a texcoord followed by a position.
  const double b = Call("vertex_create_buffer_ext", {256});
  // Not begun, bad buffers: both forms refuse without writing.
  EXPECT_NE("", Raised("vertex_position", {b, 1, 2}));
  EXPECT_NE("", Raised("vertex_float2", {-5, 1, 2}));
  EXPECT_NE("", Raised("vertex_ubyte4", {99999, 1, 2, 3, 4}));
  // vertex_begin refuses a format id and a buffer id that do not exist.
  EXPECT_EQ("Illegal vertex format specified", Raised("vertex_begin", {b, 12345}));
  EXPECT_EQ("Illegal vertex buffer specified", Raised("vertex_begin", {77, double(pct)}));
  // In order: both forms give the same bytes.
  Call("vertex_begin", {b, double(pct)});
  // The vertex is 24 bytes: the position's three floats at byte 0, the packed colour at 12 and the
  // two texcoord floats at 16.
  Call("vertex_position_3d", {b, 1, 2, 3});
  Call("vertex_colour", {b, double(0x123456), 0.5});
  Call("vertex_texcoord", {b, 0.25, 0.75});
  EXPECT_EQ(1, Call("vertex_get_number", {b}));
  const VertexBuffer* vb = VertexBuffer_Get(int32_t(b));
  float position[3];
  uint32_t colour;
  float uv[2];
  std::memcpy(position, vb->data, 12);
  std::memcpy(&colour, vb->data + 12, 4);
  std::memcpy(uv, vb->data + 16, 8);
  EXPECT_EQ(3.0f, position[2]);
  // Alpha 0.5 lands as 0x7F in the top byte (0.5 x 255 = 127.5, kept as 127) above the unchanged
  // colour bits 0x123456.
  EXPECT_EQ(0x7F123456u, colour);
  EXPECT_EQ(0.75f, uv[1]);
  if (Checked()) {
    // Out of order: two warnings, and the vertex completes.
    test_support::RecordingConsole out(OutputConsole);
    Call("vertex_texcoord", {b, 0, 0});
    Call("vertex_position_3d", {b, 0, 0, 0});
    Call("vertex_argb", {b, double(0xFF00FF00u)});
    EXPECT_EQ(2u, std::count(out.text.begin(), out.text.end(), '\n')) << out.text;
    EXPECT_NE(std::string::npos, out.text.find("warning - vertex_texcoord - vertex buffer is being filled out of order"));
    EXPECT_EQ(2, Call("vertex_get_number", {b}));
    // With the position of the third vertex written, a second position before the rest is an
    // error, and so are a normal the format lacks, a three-argument position and ending
    // mid-vertex.
    Call("vertex_position_3d", {b, 0, 0, 0});
    EXPECT_EQ("VERTEX BUILDER: element already written, must write the whole vertex first\n\n",
              Raised("vertex_position_3d", {b, 0, 0, 0}));
    EXPECT_EQ("VERTEX BUILDER: Vertex format does not contain selected type.\n\n",
              Raised("vertex_normal", {b, 0, 0, 0}));
    EXPECT_EQ("VERTEX BUILDER: Illegal argument count", Raised("vertex_position_3d", {b, 0, 0}));
    EXPECT_EQ("Must finish writing vertex before end.", Raised("vertex_end", {b}));
    // Two float2 positions take two calls; vertex_float2 fills either kind.
    Call("vertex_begin", {b, double(two_positions)});
    Call("vertex_position", {b, 1, 2});
    Call("vertex_position", {b, 3, 4});
    // Beginning b again with another format restarts its count, so after the two float2 calls
    // vertex_get_number reads 1.
    Call("vertex_begin", {b, double(floats)});
    Call("vertex_float2", {b, 5, 6});
    Call("vertex_float2", {b, 7, 8});
    EXPECT_EQ(1, Call("vertex_get_number", {b}));
    // A format deleted while the buffer is built with it no longer resolves.
    Call("vertex_format_delete", {double(floats)});
    EXPECT_EQ("VERTEX BUILDER: vertex format invalid\n\n", Raised("vertex_float2", {b, 1, 1}));
  } else {
    // No lookup: a wrong writer still writes at the next place, and the
    // block grows as the vertices need.
    for (int32_t i = 0; i < 100; ++i) Call("vertex_float4", {b, 1, 2, 3, 4});
    EXPECT_GE(vb->capacity, vb->write_position);
    EXPECT_EQ(1 + 100 / 3, Call("vertex_get_number", {b}));
    Call("vertex_format_delete", {double(floats)});
  }
}

// A checked writer makes room for the vertex it starts before it looks its
// element up, so a refused first element still grows a full block by half
// plus one vertex (256 + 128 + 8); checks that come before (the count, the
// buffer, the builder) refuse with the block as it was. The buffer's place
// and vertices stay either way.
TEST_P(VertexBufferTest, ARefusedFirstElementStillMakesRoomForItsVertex) {
  if (!Checked()) GTEST_SKIP() << "the release-mode writers check nothing";
  struct Case {
    const char* builtin;
    std::vector<double> values;  // after the buffer
    const char* message;
    double capacity;
  };
  const Case cases[] = {
      {"vertex_normal", {0, 0, 1}, "VERTEX BUILDER: Vertex format does not contain selected type.\n\n",
       392},
      {"vertex_float3", {0, 0, 1}, "VERTEX BUILDER: Vertex format does not contain selected type.\n\n",
       392},
      {"vertex_colour", {0xFF, 1}, "VERTEX BUILDER: Vertex format does not contain selected type.\n\n",
       392},
      {"vertex_normal", {0, 0}, "VERTEX BUILDER: Illegal argument count", 256},
  };
  // A single float2 position is 8 bytes, so 32 vertices fill the 256-byte minimum exactly and the
  // next vertex must grow the block.
  const int32_t position = Format({"vertex_format_add_position"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.builtin);
    const double b = Call("vertex_create_buffer_ext", {0});
    Call("vertex_begin", {b, double(position)});
    for (int32_t i = 0; i < 32; ++i) Call("vertex_position", {b, double(i), 1});
    ASSERT_EQ(256, Call("vertex_get_buffer_size", {b}));
    // Built by hand instead of through Call, because Call takes an initializer list and these
    // arguments are a vector.
    std::string raised = RaisedMessage([&] {
      std::vector<RValue> values = {Real(b)};
      for (double v : c.values) values.push_back(Real(v));
      std::vector<RValue*> pointers;
      for (RValue& v : values) pointers.push_back(&v);
      RValue result;
      RValue_SetUndefined(&result);
      VM_CallBuiltin(nullptr, nullptr, result, int32_t(values.size()), test_support::RowOf(c.builtin),
                     pointers.data());
    });
    EXPECT_EQ(c.message, raised);
    // A write refused for its element (a normal, float3 or colour the format lacks) has already
    // grown the block to 392; one refused for its argument count leaves it at 256.
    EXPECT_EQ(c.capacity, Call("vertex_get_buffer_size", {b}));
    const VertexBuffer* vb = VertexBuffer_Get(int32_t(b));
    // Either way nothing of vertex 33 is kept: the write position stays at 256 bytes, no element
    // is marked written, and the count stays 32.
    EXPECT_EQ(256u, vb->write_position);
    EXPECT_EQ(0u, vb->written_mask);
    EXPECT_EQ(32, Call("vertex_get_number", {b}));
    // The next vertex goes into the room already made.
    Call("vertex_position", {b, 1, 1});
    // The 392 bytes already made hold vertex 33 with no further growth.
    EXPECT_EQ(392, Call("vertex_get_buffer_size", {b}));
    EXPECT_EQ(33, Call("vertex_get_number", {b}));
    Call("vertex_end", {b});
    Call("vertex_delete_buffer", {b});
  }
  // A buffer not begun makes no room.
  const double b = Call("vertex_create_buffer_ext", {0});
  EXPECT_EQ("VERTEX BUILDER: Must use vertex_begin() before writing to buffer",
            Raised("vertex_position", {b, 0, 0}));
  EXPECT_EQ(256, Call("vertex_get_buffer_size", {b}));
}

// An empty buffer that has not been ended cannot be submitted; once begun and ended it submits as
// -1 and draws nothing. Primitive kinds 0 and 7 are refused, as is buffer id 55.
TEST_P(VertexBufferTest, SubmitChecksAndChunks) {
  const int32_t pct = Pct();
  const double empty = Call("vertex_create_buffer");
  EXPECT_EQ("vertex_submit: Must finish with vertex_end() before submitting.",
            Raised("vertex_submit", {empty, 4, -1}));
  Call("vertex_begin", {empty, double(pct)});
  Call("vertex_end", {empty});
  EXPECT_EQ(-1, Call("vertex_submit", {empty, 4, -1}));
  EXPECT_TRUE(DrawCounts().empty());
  for (double kind : {0.0, 7.0}) {
    EXPECT_EQ("vertex_submit: Primitive type error.", Raised("vertex_submit", {empty, kind, -1}));
  }
  EXPECT_EQ("vertex_submit: Illegal vertex buffer specified.", Raised("vertex_submit", {55, 4, -1}));
  // Only the checked builtins count the arguments of vertex_submit.
  if (Checked()) {
    EXPECT_EQ("vertex_submit: Illegal argument count", Raised("vertex_submit", {empty, 4}));
  }
  // 20,000 vertices: reserved as 16,383 + 3,617 for a list (the batch may
  // merge the two), nothing as a strip.
  const double big = Filled(pct, 20000);
  // requests counts the batch's reservations, so its rise across the submit is the number of
  // pieces the list was cut into.
  const int32_t before = g_VertexBatch.requests;
  Call("vertex_submit", {big, 4, -1});
  EXPECT_EQ(2, g_VertexBatch.requests - before);
  const std::vector<int32_t> counts = DrawCounts();
  int32_t total = 0;
  for (int32_t n : counts) total += n;
  EXPECT_EQ(20000, total);
  Call("vertex_submit", {big, 5, -1});
  EXPECT_TRUE(DrawCounts().empty());
  // Position and texcoord only: the built-in shaders need colour.
  const int32_t pt = Format({"vertex_format_add_position", "vertex_format_add_texcoord"});
  const double b = Call("vertex_create_buffer");
  Call("vertex_begin", {b, double(pt)});
  Call("vertex_end", {b});
  EXPECT_EQ(
      "vertex_submit: vertex format not supported by fixed function emulation (at a minimum you "
      "need position and colour)",
      Raised("vertex_submit", {b, 4, -1}));
  // Frozen: drawn from its own buffer, but never as a fan.
  const double small = Filled(pct, 6);
  EXPECT_EQ("vertex_freeze: Illegal vertex buffer specified.", Raised("vertex_freeze", {99}));
  // Freezing keeps the count of 6; after it, freezing again and writing are refused, and a list
  // submit draws the six vertices as one draw.
  Call("vertex_freeze", {small});
  EXPECT_EQ(6, Call("vertex_get_number", {small}));
  EXPECT_EQ("vertex_submit: Primitive type error.", Raised("vertex_submit", {small, 6, -1}));
  EXPECT_EQ("vertex_freeze: Illegal vertex buffer specified.", Raised("vertex_freeze", {small}));
  EXPECT_NE("", Raised("vertex_position_3d", {small, 0, 0, 0}));
  Call("vertex_submit", {small, 4, -1});
  EXPECT_EQ((std::vector<int32_t>{6}), DrawCounts());
}

// The source holds the bytes 0 to 99. In the 24-byte pct format that is 4 whole vertices (96
// bytes), the capacity is the 256 minimum, and byte 99 is still copied.
TEST_P(VertexBufferTest, BuffersFromBuffers) {
  const int32_t pct = Pct();
  const int32_t source = Buffer_Create(100, BUFFER_GROW, 1);
  IBuffer* bytes = Buffer_Get(source);
  for (int32_t i = 0; i < 100; ++i) bytes->data[i] = uint8_t(i);
  bytes->used_size = 100;
  const double b = Call("vertex_create_buffer_from_buffer", {double(source), double(pct)});
  EXPECT_EQ(4, Call("vertex_get_number", {b}));
  EXPECT_EQ(256, Call("vertex_get_buffer_size", {b}));
  EXPECT_EQ(99, VertexBuffer_Get(int32_t(b))->data[99]);
  // From byte 90, 2 vertices ask for 48 bytes; only the 10 bytes 90 to 99 exist, so the rest stays
  // 0.
  const double ext =
      Call("vertex_create_buffer_from_buffer_ext", {double(source), double(pct), 90, 2});
  const VertexBuffer* vb = VertexBuffer_Get(int32_t(ext));
  EXPECT_EQ(48u, vb->capacity);
  EXPECT_EQ(90, vb->data[0]);
  EXPECT_EQ(0, vb->data[10]);  // the copy stops at the source's end
  const int32_t wrap = Buffer_Create(100, BUFFER_WRAP, 1);
  for (int32_t i = 0; i < 100; ++i) Buffer_Get(wrap)->data[i] = uint8_t(i);
  // In a wrapping buffer the offset 190 reads from byte 90, and the copy again stops at the end,
  // giving the same bytes.
  const double wrapped =
      Call("vertex_create_buffer_from_buffer_ext", {double(wrap), double(pct), 190, 1});
  EXPECT_EQ(90, VertexBuffer_Get(int32_t(wrapped))->data[0]);
  EXPECT_EQ(0, VertexBuffer_Get(int32_t(wrapped))->data[10]);
  // Counts of 1000000000 and -1 are refused and named in the message; 24 fails as a format id
  // because no such format was made.
  EXPECT_EQ("vertex_create_buffer_from_buffer_ext: Illegal vertex count 1000000000",
            Raised("vertex_create_buffer_from_buffer_ext",
                   {double(source), double(pct), 0, 1000000000}));
  EXPECT_EQ("vertex_create_buffer_from_buffer_ext: Illegal vertex count -1",
            Raised("vertex_create_buffer_from_buffer_ext", {double(source), double(pct), 0, -1}));
  EXPECT_EQ("vertex_create_buffer_from_buffer: specified buffer doesn't exists",
            Raised("vertex_create_buffer_from_buffer", {999, double(pct)}));
  EXPECT_EQ("vertex_create_buffer_from_buffer: specified vertex format doesn't exist",
            Raised("vertex_create_buffer_from_buffer", {double(source), 24}));
  EXPECT_EQ("vertex_create_buffer_from_buffer_ext: Illegal argument count",
            Raised("vertex_create_buffer_from_buffer_ext", {double(source), double(pct)}));
}

// The buffer rows that read vertex buffers: whole, a clipped range, and a
// copy into a buffer; frozen, empty and out-of-range sources are refused.
TEST_P(VertexBufferTest, BuffersOfVertexBuffers) {
  const int32_t pct = Pct();
  const double b = Filled(pct, 6);
  const VertexBuffer* vb = VertexBuffer_Get(int32_t(b));
  const double whole = Call("buffer_create_from_vertex_buffer", {b, BUFFER_GROW, 1});
  IBuffer* copy = Buffer_Get(int32_t(whole));
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(144, copy->size);
  EXPECT_EQ(0, std::memcmp(copy->data, vb->data, 144));
  // After the type come alignment 4, start vertex 1 and count 100; the count is cut to the 5
  // vertices left, which are 120 bytes from byte 24.
  const double part =
      Call("buffer_create_from_vertex_buffer_ext", {b, BUFFER_GROW, 4, 1, 100});
  ASSERT_NE(nullptr, Buffer_Get(int32_t(part)));
  EXPECT_EQ(120, Buffer_Get(int32_t(part))->size);
  EXPECT_EQ(0, std::memcmp(Buffer_Get(int32_t(part))->data, vb->data + 24, 120));
  const int32_t target = Buffer_Create(16, BUFFER_GROW, 1);
  // Vertex 5 alone, bytes 120 to 143, goes to offset 8 of the 16-byte target, which grows to 8 +
  // 24 = 32.
  Call("buffer_copy_from_vertex_buffer", {b, 5, 1, double(target), 8});
  EXPECT_EQ(32, Buffer_Get(target)->size);
  EXPECT_EQ(0, std::memcmp(Buffer_Get(target)->data + 8, vb->data + 120, 24));
  const double empty = Call("vertex_create_buffer");
  const double frozen = Filled(pct, 3);
  Call("vertex_freeze", {frozen});
  struct Case {
    const char* builtin;
    std::initializer_list<double> args;
    const char* message;
  };
  // The refusals include a count of 0, start 6 of a six-vertex buffer, start -1, alignment 1025, a
  // missing destination, and frozen or empty sources.
  const Case cases[] = {
      {"buffer_create_from_vertex_buffer", {77, 1, 1},
       "buffer_create_from_vertex_buffer: Specified vertex buffer doesn't exist."},
      {"buffer_create_from_vertex_buffer", {frozen, 1, 1},
       "buffer_create_from_vertex_buffer: Can't create buffer from frozen vertex buffer."},
      {"buffer_create_from_vertex_buffer", {empty, 1, 1},
       "buffer_create_from_vertex_buffer: Can't create buffer from empty vertex buffer."},
      {"buffer_create_from_vertex_buffer", {b, 1, 1025},
       "buffer_create_from_vertex_buffer: Illegal alignment size"},
      {"buffer_create_from_vertex_buffer_ext", {b, 1, 1, 0, 0},
       "buffer_create_from_vertex_buffer_ext: Specified number of verts invalid."},
      {"buffer_create_from_vertex_buffer_ext", {b, 1, 1, 6, 1},
       "buffer_create_from_vertex_buffer_ext: Specified start vertex out of range."},
      {"buffer_copy_from_vertex_buffer", {b, -1, 1, double(target), 0},
       "buffer_copy_from_vertex_buffer: Specified start vertex out of range."},
      {"buffer_copy_from_vertex_buffer", {b, 0, 1, 999, 0},
       "buffer_copy_from_vertex_buffer: Illegal Destination Buffer Index"},
      {"buffer_copy_from_vertex_buffer", {frozen, 0, 1, double(target), 0},
       "buffer_copy_from_vertex_buffer: Can't copy from frozen vertex buffer."},
  };
  for (const Case& c : cases) EXPECT_EQ(c.message, Raised(c.builtin, c.args)) << c.builtin;
  // A format deleted since the buffer was filled.
  Call("vertex_format_delete", {double(pct)});
  EXPECT_EQ("buffer_copy_from_vertex_buffer: vertex format is invalid.",
            Raised("buffer_copy_from_vertex_buffer", {b, 0, 1, double(target), 0}));
}

// A quad of (position 3d, colour, texcoord) drawn through the batch and
// again from its frozen copy shows the same pixels.
TEST_P(VertexBufferTest, SubmittedAndFrozenBuffersDrawTheSamePixels) {
  // The quad spans 8 to 24 on both axes as two triangles, so pixel (16, 16) lies inside it and
  // (30, 30) shows only the clear colour.
  const int32_t pct = Pct();
  const double b = Call("vertex_create_buffer");
  Call("vertex_begin", {b, double(pct)});
  const uint32_t red = 0x0000FF;
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{
           {8, 8}, {24, 8}, {8, 24}, {24, 8}, {24, 24}, {8, 24}}) {
    Vertex(b, x, y, red);
  }
  Call("vertex_end", {b});
  std::vector<uint32_t> pixels[2];
  for (int32_t pass = 0; pass < 2; ++pass) {
    // The second pass freezes the same buffer first, so the frozen draw is compared with the
    // batched draw across whole back buffers.
    if (pass == 1) Call("vertex_freeze", {b});
    ASSERT_TRUE(GR_D3D_BeginFrame());
    GR_D3D_Clear(0xFF000000, 1.0f, 0, 7);
    Call("vertex_submit", {b, 4, -1});
    ASSERT_TRUE(GR_D3D_PresentFrame(true));
    pixels[pass] = BackBuffer();
    EXPECT_TRUE(render_test::Near(0xFF0000FF, BackBufferPixel(16, 16)))
        << pass << " " << std::hex << BackBufferPixel(16, 16);
    EXPECT_TRUE(render_test::Near(0xFF000000, BackBufferPixel(30, 30)));
  }
  EXPECT_EQ(pixels[0], pixels[1]);
}

// The name generator labels the two instances Checked and Release.
INSTANTIATE_TEST_SUITE_P(Modes, VertexBufferTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Checked" : "Release";
                         });

}  // namespace
