// Script values written to buffers and read back: the serialised form of
// saved games.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/rvalue.h"
#include "tests/support/collected_test.h"
#include "tests/support/test_buffer.h"

namespace {

using namespace test_support;

// Resets the argument text arena before the base teardown runs, so text one case leaves there
// cannot reach the next case.
class RValueBufferTest : public CollectedTest {
 protected:
  void TearDown() override {
    ArgTextArena_Reset();
    CollectedTest::TearDown();
  }
};

// The value written and read back.
RValue RoundTrip(const RValue& v) {
  TestBuffer buffer;
  RValue_WriteToBuffer(&v, &buffer);
  buffer.Rewind();
  // Starts as the number -1 rather than undefined, so a read that leaves the target untouched
  // shows up as a wrong kind instead of passing for an undefined value.
  RValue back = Real(-1);
  RValue_ReadFromBuffer(&back, &buffer);
  // The read must take exactly the bytes the write produced; a reader that stops short or runs on
  // leaves the position away from the size.
  EXPECT_EQ(buffer.position, buffer.size);
  return back;
}

// The expected bytes are the array's kind word, the count 2, then for each item its kind word 0
// and an 8-byte double. That is 4 + 4 + (4 + 8) * 2 = 32 bytes, with no padding between words.
TEST_F(RValueBufferTest, ArrayOfTwoNumbersLayout) {
  RValue a = Undefined();
  // Asking an undefined value for a writable element turns it into an array that grows to hold
  // that index. The written form below shows it as an array.
  RValue_SetReal(RValue_GetWritableElement(&a, 0), 1.5);
  RValue_SetReal(RValue_GetWritableElement(&a, 1), -2);
  TestBuffer expected;
  expected.Put<int32_t>(2);
  expected.Put<int32_t>(2);
  expected.Put<int32_t>(0);
  expected.Put<double>(1.5);
  expected.Put<int32_t>(0);
  expected.Put<double>(-2);
  TestBuffer buffer;
  RValue_WriteToBuffer(&a, &buffer);
  EXPECT_EQ(buffer.Bytes(), expected.Bytes());
  RValue_Free(&a);
}

// Each of the eight values must come back with the same kind and the same printed text. Beyond
// that, strings must get a new record, arrays a fresh unowned array, and other kinds the same
// 64-bit payload.
TEST_F(RValueBufferTest, RoundTrips) {
  RValue values[8];
  RValue_SetReal(&values[0], 0.1);
  RValue_SetBool(&values[1], true);
  RValue_InitString(&values[2], "text");
  RValue_SetInt32(&values[3], -123456);
  RValue_SetInt64(&values[4], INT64_MIN + 5);
  RValue_SetUndefined(&values[5]);
  RValue_SetUndefined(&values[6]);
  // No setter is used for null here, so the kind is set directly on a value already cleared by the
  // undefined setter.
  values[6].kind = KIND_NULL;
  // Nested: [ "a", [ 1, [ ] ], 2 ]
  RValue_SetUndefined(&values[7]);
  RValue_SetString(RValue_GetWritableElement(&values[7], 0), "a");
  RValue* inner = RValue_GetWritableElement(&values[7], 1);
  RValue_SetReal(RValue_GetWritableElement(inner, 0), 1);
  // Asking for element -1 of inner's second item leaves it as the empty array in the layout above.
  // The returned pointer is not used.
  RValue_GetWritableElement(RValue_GetWritableElement(inner, 1), -1);
  RValue_SetInt32(RValue_GetWritableElement(&values[7], 2), 2);

  for (RValue& v : values) {
    RValue back = RoundTrip(v);
    EXPECT_EQ(back.kind, v.kind);
    EXPECT_EQ(AppendedText(back), AppendedText(v));
    if (RValue_Kind(&v) == KIND_STRING) {
      // A string read back gets its own record, so freeing both values below never frees one
      // record twice.
      EXPECT_NE(back.str, v.str);
    } else if (RValue_Kind(&v) != KIND_ARRAY) {
      // Compares the whole 64-bit payload, which covers the real, bool and integer kinds and the
      // zero payload of undefined and null.
      EXPECT_EQ(back.i64, v.i64);
    } else {
      EXPECT_NE(back.arr, v.arr);
      // The array read back starts with one reference and no owner, unlike the source array, which
      // other values may share.
      EXPECT_EQ(back.arr->refcount, 1);
      EXPECT_EQ(back.arr->owner, nullptr);
    }
    RValue_Free(&back);
    RValue_Free(&v);
  }
  // Pins what AppendedText prints for undefined. The equality checks above would also pass if it
  // printed the same text for everything.
  EXPECT_EQ(AppendedText(Undefined()), "undefined");
}

// A save file can hold any address: pointers are written as they are but
// never read back as pointers.
TEST_F(RValueBufferTest, PointersReadBackAsInt64OfTheSameBits) {
  RValue pointer = Undefined();
  RValue_SetPtr(&pointer, reinterpret_cast<void*>(0x7FFF12345678));
  TestBuffer written;
  RValue_WriteToBuffer(&pointer, &written);
  TestBuffer expected;
  // The pointer goes out as its kind word and the raw 8 address bytes, 12 bytes in all.
  expected.Put<int32_t>(KIND_PTR);
  expected.Put<int64_t>(0x7FFF12345678);
  EXPECT_EQ(written.Bytes(), expected.Bytes());
  written.Rewind();

  // A buffer built by hand, holding bits no pointer of this process came from. Reading must treat
  // it no differently from the written one.
  TestBuffer forged;
  forged.Put<int32_t>(KIND_PTR);
  forged.Put<uint64_t>(0xDEADBEEFCAFEF00Dull);
  forged.Rewind();
  struct Case {
    TestBuffer* buffer;
    uint64_t bits;
  };
  for (const Case& c : {Case{&written, 0x7FFF12345678}, Case{&forged, 0xDEADBEEFCAFEF00D}}) {
    RValue back = Real(-1);
    RValue_ReadFromBuffer(&back, c.buffer);
    // The kind field is unsigned, because mark bits can be ORed into it, so the constant is cast
    // to compare.
    EXPECT_EQ(back.kind, uint32_t(KIND_INT64));
    EXPECT_EQ(back.flags, 0u);
    EXPECT_EQ(uint64_t(back.i64), c.bits);
    // Both buffers are used up, so the 8 payload bytes were taken as an int64 and none were left
    // behind.
    EXPECT_EQ(c.buffer->position, c.buffer->size);
  }
}

TEST_F(RValueBufferTest, StringWithoutTextAndNullArray) {
  RValue s = Undefined();
  s.kind = KIND_STRING;  // no record: written as the text "\x04"
  RValue back = RoundTrip(s);
  ASSERT_EQ(RValue_Kind(&back), KIND_STRING);
  // The text is fixed by the writer, so a string with no record still reads back as a string with
  // a record.
  EXPECT_STREQ(back.str->text, "\x04");
  RValue_Free(&back);

  RValue a = Undefined();
  a.kind = KIND_ARRAY;  // no array: the kind word alone
  TestBuffer buffer;
  RValue_WriteToBuffer(&a, &buffer);
  // Only the kind word, with no count: 4 bytes.
  EXPECT_EQ(buffer.used_size, 4);
}

TEST_F(RValueBufferTest, KindsWithoutPayloadAndMarkedKindsReadAsUndefined) {
  TestBuffer buffer;
  RValue object = Undefined();
  RValue_SetNewObject(&object);
  RValue marked = Real(5);
  // Adding a mark bit takes the value out of the plain number kind, so its double is not written.
  marked.kind |= 0x40000000u;  // a data-structure mark: written without payload
  RValue unset = Undefined();
  unset.kind = KIND_UNSET;
  RValue vec = Undefined();
  vec.kind = KIND_VEC3;
  for (const RValue* v : {&object, &marked, &unset, &vec}) RValue_WriteToBuffer(v, &buffer);
  // A kind word with no value behind it, written straight into the buffer. The reader must take it
  // as undefined and read nothing after it.
  buffer.Put<int32_t>(99);
  RValue last = Real(8);
  RValue_WriteToBuffer(&last, &buffer);
  // Five bare kind words, the kind word of 8 and its double: 6 * 4 + 8 = 32 bytes.
  EXPECT_EQ(buffer.used_size, 6 * 4 + 8);
  buffer.Rewind();

  // The four values written plus the hand-written 99: each reads as undefined with a zero payload.
  for (int32_t i = 0; i < 5; ++i) {
    RValue back = Real(-1);
    RValue_ReadFromBuffer(&back, &buffer);
    EXPECT_EQ(back.kind, uint32_t(KIND_UNDEFINED)) << i;
    EXPECT_EQ(back.i64, 0) << i;
  }
  // Nothing was taken for a payload: the last value still reads whole.
  RValue back = Undefined();
  RValue_ReadFromBuffer(&back, &buffer);
  EXPECT_EQ(back.kind, uint32_t(KIND_NUMBER));
  EXPECT_EQ(back.real, 8.0);
  // Only the object holds an allocation; the other values carry no record to free.
  RValue_Free(&object);
}

TEST_F(RValueBufferTest, ArrayHoldingItselfIsWrittenWithUndefinedInItsPlace) {
  RValue a = Undefined();
  RValue_SetReal(RValue_GetWritableElement(&a, 0), 1);
  // Element 1 is a copy of the array itself, so a writer that followed every element would never
  // finish.
  RValue_Copy(RValue_GetWritableElement(&a, 1), &a);
  RValue back = RoundTrip(a);
  // The inner reference to the array is written as undefined, so the copy read back is a plain
  // two-item array with no cycle.
  EXPECT_EQ(AppendedText(back), "[ 1,undefined ]");
  RValue_Free(&back);
  RValue_Free(&a);
}

TEST_F(RValueBufferTest, MalformedInput) {
  // A negative count reads as an empty array.
  TestBuffer negative;
  // The value 77 follows as a separate int32 value. Reading it next proves the negative count made
  // the reader take no items.
  negative.Put<int32_t>(KIND_ARRAY);
  negative.Put<int32_t>(-5);
  negative.Put<int32_t>(KIND_INT32);
  negative.Put<int32_t>(77);
  negative.Rewind();
  RValue v = Undefined();
  RValue_ReadFromBuffer(&v, &negative);
  ASSERT_EQ(RValue_Kind(&v), KIND_ARRAY);
  EXPECT_EQ(v.arr->length, 0);
  RValue_ReadFromBuffer(&v, &negative);
  EXPECT_EQ(v.i32, 77);

  // A count far beyond the data: the items that are there, no more.
  TestBuffer huge;
  huge.Put<int32_t>(KIND_ARRAY);
  // The claimed 2,000,000,000 items far exceed the 100 present. The number cut short at the end
  // holds only 4 of its 8 bytes and is not added.
  huge.Put<int32_t>(2000000000);
  for (int32_t i = 0; i < 100; ++i) {
    huge.Put<int32_t>(KIND_INT32);
    huge.Put<int32_t>(i);
  }
  huge.Put<int32_t>(KIND_NUMBER);  // a last item cut short
  huge.Put<int32_t>(0);
  huge.Rewind();
  int64_t before = MemoryManager::TrackedBytes();
  RValue_ReadFromBuffer(&v, &huge);
  ASSERT_EQ(RValue_Kind(&v), KIND_ARRAY);
  ASSERT_EQ(v.arr->length, 100);
  EXPECT_EQ(v.arr->items[99].i32, 99);
  // Growth stays under 1 MiB, so the reader grew the array as items arrived instead of reserving
  // for the claimed count.
  EXPECT_LT(MemoryManager::TrackedBytes() - before, 1 << 20);

  // A string cut short reads to the end of the buffer; an empty buffer
  // reads nothing.
  TestBuffer cut;
  cut.Put<int32_t>(KIND_STRING);
  // One character with no terminator, then the end of the buffer.
  cut.Put<char>('a');
  cut.Rewind();
  RValue_ReadFromBuffer(&v, &cut);
  ASSERT_EQ(RValue_Kind(&v), KIND_STRING);
  EXPECT_STREQ(v.str->text, "a");
  TestBuffer empty;
  RValue_ReadFromBuffer(&v, &empty);
  EXPECT_EQ(RValue_Kind(&v), KIND_UNDEFINED);

  // Arrays nested a hundred thousand deep stop the reader, not the stack.
  TestBuffer deep;
  // Each level is a kind word and a count of 1 with no leaf at the bottom: 8 bytes a level,
  // 800,000 bytes in all.
  for (int32_t i = 0; i < 100000; ++i) {
    deep.Put<int32_t>(KIND_ARRAY);
    deep.Put<int32_t>(1);
  }
  deep.Rewind();
  RValue_ReadFromBuffer(&v, &deep);
  ASSERT_EQ(RValue_Kind(&v), KIND_ARRAY);
  // Walks down the first item of each level to find how deep the reader actually built before it
  // stopped.
  int32_t depth = 0;
  for (RValue* at = &v; RValue_Kind(at) == KIND_ARRAY && at->arr->length > 0;
       at = &at->arr->items[0]) {
    ++depth;
  }
  EXPECT_LT(depth, 100000);
  RValue_Free(&v);
}

TEST_F(RValueBufferTest, BufferTextHelpers) {
  TestBuffer buffer;
  EXPECT_EQ(buffer.WriteCString("hello"), 0);
  // A null text is accepted and leaves the scratch value untouched. It reads back as the same
  // fixed text a string with no record is written as.
  EXPECT_EQ(buffer.WriteCString(nullptr), 0);
  EXPECT_EQ(RValue_Kind(&buffer.scratch), KIND_UNDEFINED);
  buffer.Rewind();
  // Each read returns a copy allocated by the memory manager, which the caller frees with MM_Free.
  char* first = buffer.ReadCString();
  char* second = buffer.ReadCString();
  EXPECT_STREQ(first, "hello");
  EXPECT_STREQ(second, "\x04");
  EXPECT_EQ(buffer.ReadCString(), nullptr);  // nothing left
  MM_Free(first);
  MM_Free(second);
}

}  // namespace
