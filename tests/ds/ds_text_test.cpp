/*
 * Checks the hexadecimal text form that the data structures write and read: exact byte layouts,
 * round trips of every value kind through list, queue, stack, priority, grid and map, older
 * versions and the legacy value encoding, and refusal of texts that claim impossible sizes.
 * Expected texts are built with Hex, which writes fields into a MemoryStream and turns the stream
 * into text the same way the structures do, so each test can state a layout field by field.
 * Written collects a structure's own text, and Shape spells a read value for comparison. The
 * runner allocates every text, and Take frees it.
 */
#include "runner/ds/ds_text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <string>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/value_compare.h"
#include "runner/ds/ds_grid.h"
#include "runner/ds/ds_list.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_priority.h"
#include "runner/ds/ds_queue.h"
#include "runner/ds/ds_stack.h"
#include "tests/ds/ds_test_support.h"

namespace {

using namespace test_support;

class DsTextTest : public DsTest {
 protected:
  // The hexadecimal text of a stream the test writes.
  static std::string Hex(const std::function<void(MemoryStream*)>& write) {
    MemoryStream stream;
    write(&stream);
    // DsText_Finish turns the stream's bytes into an allocated text; Take copies it into a
    // std::string and frees it, so a null result becomes an empty string.
    return Take(DsText_Finish(&stream));
  }
  static std::string Take(char* text) {
    std::string s = text != nullptr ? text : "";
    MM_Free(text);
    return s;
  }
  // A value spelled for comparison: numbers, 'strings', i64 n, [items].
  static std::string Shape(const RValue& v) {
    // Arrays recurse item by item, so [1,2] is an array of two numbers and [[1],[2]] is an array
    // of two one-item arrays; any other kind falls back to its kind name, such as "undefined".
    switch (RValue_Kind(&v)) {
      case KIND_NUMBER: {
        char buffer[32];
        // %g prints 2.5 as 2.5 and 1.0 as 1, so whole numbers compare without a decimal point.
        std::snprintf(buffer, sizeof buffer, "%g", v.real);
        return buffer;
      }
      case KIND_STRING:
        return "'" + std::string(v.str != nullptr && v.str->text != nullptr ? v.str->text : "") +
               "'";
      case KIND_INT64:
        return "i64 " + std::to_string(v.i64);
      case KIND_ARRAY: {
        std::string out = "[";
        for (int32_t i = 0; i < v.arr->length; ++i) {
          out += (i > 0 ? "," : "") + Shape(v.arr->items[i]);
        }
        return out + "]";
      }
      default:
        return RValue_KindName(&v);
    }
  }
  template <typename T>
  static std::string Written(const T& structure) {
    char* text = nullptr;
    // WriteToString hands its text back through the pointer; if the call leaves it untouched it
    // stays null and Take gives an empty string.
    structure.WriteToString(&text);
    return Take(text);
  }
};

TEST_F(DsTextTest, TheWrittenFormsAreExact) {
  CDS_List list;
  RValue one = Real(1);
  list.Add(&one);
  const std::string text = Written(list);
  // The list's text is compared as one literal, so any change to field order, field width or the
  // upper-case digits shows up here.
  EXPECT_EQ(text, "2F0100000100000000000000000000000000F03F");
  // An empty stack writes 16 hex digits, 8 bytes, with no items after them.
  EXPECT_EQ(Written(CDS_Stack()), "6700000000000000");

  // The reader must accept lower-case hex digits as well as the upper-case ones the writer
  // produces.
  std::string lower = text;
  for (char& c : lower) c = char(std::tolower(c));
  for (const std::string& form : {text, lower}) {
    CDS_List back;
    ASSERT_TRUE(back.ReadFromString(form.c_str(), false));
    ASSERT_EQ(back.Size(), 1);
    EXPECT_EQ(back.At(0)->real, 1.0);
    // The read list's capacity equals its item count, 1, not some larger growth size.
    EXPECT_EQ(back.capacity, 1);
  }

  CDS_Grid grid(2, 3);
  for (int32_t x = 0; x < 2; ++x) {
    for (int32_t y = 0; y < 3; ++y) {
      RValue v = Real(x * 10 + y);
      DSGrid_SetCell(&grid, x, y, &v);
    }
  }
  // Grid cells are written column by column, x outer and y inner, so width 2 and height 3 give
  // 0,1,2 and then 10,11,12, each as a kind word and a double, after version 603, the width and
  // the height.
  EXPECT_EQ(Written(grid), Hex([](MemoryStream* s) {
              s->WriteInt32(603);
              s->WriteInt32(2);
              s->WriteInt32(3);
              for (double v : {0, 1, 2, 10, 11, 12}) {
                s->WriteInt32(KIND_NUMBER);
                s->WriteDouble(v);
              }
            }));
}

TEST_F(DsTextTest, EveryKindRoundTrips) {
  RValue text = String("t");
  // One value of each supported kind; the kind check below catches an int32 that comes back as a
  // plain number, and RValue_Compare with 0 checks that the values are equal.
  RValue values[] = {Real(2.5), text, Int32(-3), Int64(int64_t(1) << 40), Bool(true), Undefined()};

  CDS_List list;
  for (const RValue& v : values) list.Add(&v);
  CDS_List list_back;
  ASSERT_TRUE(list_back.ReadFromString(Written(list).c_str(), false));
  ASSERT_EQ(list_back.Size(), 6);
  for (int32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(list_back.At(i)->kind, values[i].kind) << i;
    EXPECT_EQ(RValue_Compare(list_back.At(i), &values[i], 0, false), 0) << i;
  }

  CDS_Queue queue;
  for (const RValue& v : values) queue.Enqueue(&v);
  // After one dequeue the head sits at 1, so the read queue must keep head 1 and tail 6 instead of
  // packing its items to the front; its capacity comes back as 16.
  queue.Dequeue();
  CDS_Queue queue_back;
  ASSERT_TRUE(queue_back.ReadFromString(Written(queue).c_str(), false));
  EXPECT_EQ(queue_back.head, 1);
  EXPECT_EQ(queue_back.tail, 6);
  EXPECT_EQ(queue_back.capacity, 16);
  // After the dequeue the head is the second value, the string "t".
  EXPECT_EQ(TextOf(*queue_back.Head()), "t");

  CDS_Stack stack;
  for (const RValue& v : values) stack.Push(&v);
  CDS_Stack stack_back;
  ASSERT_TRUE(stack_back.ReadFromString(Written(stack).c_str(), false));
  EXPECT_EQ(stack_back.Size(), 6);
  // A read stack gets a capacity of exactly its size, 6, and the last value pushed, undefined, is
  // on top.
  EXPECT_EQ(stack_back.capacity, 6);
  EXPECT_EQ(RValue_Kind(stack_back.Top()), KIND_UNDEFINED);

  CDS_Priority priority;
  // Add takes the value first and its priority second: "t" has priority 2.5 and 2.5 has priority
  // -3, so the maximum is "t" and the minimum is 2.5.
  priority.Add(&values[1], &values[0]);
  priority.Add(&values[0], &values[2]);
  CDS_Priority priority_back;
  ASSERT_TRUE(priority_back.ReadFromString(Written(priority).c_str(), false));
  EXPECT_EQ(TextOf(*priority_back.FindMax()), "t");
  EXPECT_EQ(priority_back.FindMin()->real, 2.5);

  CDS_Grid grid(3, 2);
  // Sets the cells from x 1 to 2 on row 1 to "t"; every other cell keeps its 0.
  grid.RegionOp(DS_GRID_SET, 1, 1, 2, 1, &text);
  // The reader resizes this 1 by 1 grid to the 3 by 2 stated in the text.
  CDS_Grid grid_back(1, 1);
  ASSERT_TRUE(grid_back.ReadFromString(Written(grid).c_str(), false));
  EXPECT_EQ(grid_back.width, 3);
  EXPECT_EQ(grid_back.height, 2);
  EXPECT_EQ(TextOf(*grid_back.CellAt(2, 1)), "t");
  EXPECT_EQ(grid_back.CellAt(0, 1)->real, 0.0);
  // Frees the string value made at the start of the test.
  RValue_Free(&text);
}

// Each row writes a stream by hand and reads it as a list of one item; row.legacy selects the
// legacy value encoding.
TEST_F(DsTextTest, OlderVersionsAndTheLegacyEncoding) {
  struct Row {
    const char* name;
    bool legacy;
    std::function<void(MemoryStream*)> write;
    std::string expected;  // the item as "kind:text" or an array shape
  } rows[] = {
      {"x02 single row is a plain array", false,
       [](MemoryStream* s) {
         // Version 302 stores an array as a row count followed by each row's length and items; a
         // single row reads back as a flat array.
         s->WriteInt32(302);
         s->WriteInt32(1);
         s->WriteInt32(KIND_ARRAY);
         s->WriteInt32(1);
         s->WriteInt32(2);
         for (double v : {1, 2}) {
           s->WriteInt32(KIND_NUMBER);
           s->WriteDouble(v);
         }
       },
       "[1,2]"},
      {"x02 two rows", false,
       [](MemoryStream* s) {
         // Two rows of one item each read back as an array of two arrays.
         s->WriteInt32(302);
         s->WriteInt32(1);
         s->WriteInt32(KIND_ARRAY);
         s->WriteInt32(2);
         for (double v : {1, 2}) {
           s->WriteInt32(1);
           s->WriteInt32(KIND_NUMBER);
           s->WriteDouble(v);
         }
       },
       "[[1],[2]]"},
      {"x01 one row stays two-dimensional", false,
       [](MemoryStream* s) {
         // Under version 301 even a single row keeps the nested form.
         s->WriteInt32(301);
         s->WriteInt32(1);
         s->WriteInt32(KIND_ARRAY);
         s->WriteInt32(1);
         s->WriteInt32(1);
         s->WriteInt32(KIND_STRING);
         s->WriteString("a");
       },
       "[['a']]"},
      {"legacy flag on a 303 text", true,
       [](MemoryStream* s) {
         // In the legacy encoding each value carries a double and then a string; a string item
         // takes its text from the string part.
         s->WriteInt32(303);
         s->WriteInt32(1);
         s->WriteInt32(KIND_STRING);
         s->WriteDouble(7);
         s->WriteString("hi");
       },
       "'hi'"},
      {"legacy pointer kind", true,
       [](MemoryStream* s) {
         // A legacy pointer item reads as undefined, whatever its double holds.
         s->WriteInt32(303);
         s->WriteInt32(1);
         s->WriteInt32(KIND_PTR);
         s->WriteDouble(123456);
         s->WriteString("");
       },
       "undefined"},
      {"a pointer reads as its bits", false,
       [](MemoryStream* s) {
         // Outside the legacy encoding a pointer item is 8 bytes read as an int64, so 0x1234 comes
         // back as i64 4660.
         s->WriteInt32(303);
         s->WriteInt32(1);
         s->WriteInt32(KIND_PTR);
         s->WriteInt64(0x1234);
       },
       "i64 4660"},
      {"negative string length", false,
       [](MemoryStream* s) {
         // A negative string length gives an empty string, and the read still succeeds.
         s->WriteInt32(303);
         s->WriteInt32(1);
         s->WriteInt32(KIND_STRING);
         s->WriteInt32(-5);
       },
       "''"},
  };
  for (const Row& row : rows) {
    CDS_List list;
    // Every row must read successfully and yield exactly one item.
    ASSERT_TRUE(list.ReadFromString(Hex(row.write).c_str(), row.legacy)) << row.name;
    ASSERT_EQ(list.Size(), 1) << row.name;
    EXPECT_EQ(Shape(*list.At(0)), row.expected) << row.name;
  }
}

TEST_F(DsTextTest, UnsupportedKindsAreWrittenAsTheirKindAndReadAsUndefined) {
  CDS_List list;
  // A struct object is a kind the text form cannot hold.
  RValue object = ObjectValue(NewStruct());
  list.Add(&object);
  // RecordingConsole captures the debug console, so the writer's message and the reader's message
  // can both be matched in order.
  RecordingConsole console(DebugOutputConsole);
  const std::string text = Written(list);
  CDS_List back;
  ASSERT_TRUE(back.ReadFromString(text.c_str(), false));
  // The writer stores only the object's kind number, and reading that kind gives undefined.
  EXPECT_EQ(RValue_Kind(back.At(0)), KIND_UNDEFINED);
  EXPECT_EQ(console.text,
            "Attempting to WriteValue for unsupported type 6\n"
            "Attempting to ReadValue for unsupported type 6\n");
}

TEST_F(DsTextTest, MapTexts) {
  CDS_Map map;
  RValue a = String("a");
  RValue two = Real(2);
  map.Add(&a, &two);
  const std::string text = Written(map);
  // The map's own text is compared whole. The rows after it are hand-written texts in a second
  // form, with colon-separated fields for each entry and commas between entries.
  EXPECT_EQ(text, "9301000001000000010000000100000061000000000000000000000040");
  struct Row {
    const char* text;
    bool read;
    std::string pairs;  // "key=value;" in iteration order
  } rows[] = {
      {text.c_str(), true, "'a'=2;"},
      {"0:3FF0000000000000:4000000000000000", true, "1=2;"},
      {"3:61:62", true, "'a'='b';"},
      {"1:61:4,2:40:6263,", true, "2='bc';'a'=2;"},  // bucket order
      {"0:3FF00000000000001234:4", true, "1=2;"},    // digits past 16 ignored
      {"3:6", true, "''='';"},
      {"94010000", false, ""},  // version 404
      {"9", false, ""},
      {nullptr, false, ""},
  };
  for (const Row& row : rows) {
    CDS_Map back;
    // Every read starts from a map holding 2=2, so a successful read must replace it; the failing
    // rows expect an empty map, so a refused text still leaves the map cleared.
    back.Add(&two, &two);
    EXPECT_EQ(back.ReadFromString(row.text), row.read) << (row.text ? row.text : "null");
    std::string pairs;
    // Pairs are listed in the map's iteration order, which follows its buckets and not the order
    // of the text, so the comma row lists its entries differently from how it writes them.
    for (const RValue* key = back.FindFirst(); key != nullptr; key = back.FindNext(key)) {
      pairs += Shape(*key) + "=" + Shape(back.Find(key)->value) + ";";
    }
    EXPECT_EQ(pairs, row.pairs) << (row.text ? row.text : "null");
  }
  // Frees the key string made at the start of the test.
  RValue_Free(&a);
}

TEST_F(DsTextTest, HostileTextsAreRefusedOrBounded) {
  // header writes a version, the given int32 fields and then only 8 zero bytes, so any size field
  // that needs more data than that must be refused.
  auto header = [](int32_t version, std::initializer_list<int32_t> fields) {
    return Hex([=](MemoryStream* s) {
      s->WriteInt32(version);
      for (int32_t f : fields) s->WriteInt32(f);
      s->WriteInt64(0);  // 8 bytes left
    });
  };
  CDS_List list;
  RValue keep = Real(9);
  list.Add(&keep);
  CDS_Queue queue;
  queue.Enqueue(&keep);
  CDS_Grid grid(1, 1);
  CDS_Priority priority;
  RecordingConsole console(DebugOutputConsole);
  // A list claiming INT32_MAX items with 8 bytes left is refused, and so are the unknown version
  // 304 and a null text.
  EXPECT_FALSE(list.ReadFromString(header(303, {INT32_MAX}).c_str(), false));
  EXPECT_FALSE(list.ReadFromString(header(304, {0}).c_str(), false));
  EXPECT_FALSE(list.ReadFromString(nullptr, false));
  EXPECT_FALSE(queue.ReadFromString(header(203, {1, 2, 2}).c_str(), false));  // head > tail
  EXPECT_FALSE(queue.ReadFromString(header(203, {3, 0, 2}).c_str(), false));  // tail > n
  // A 65536 by 65536 grid has 2^32 cells, which wraps to 0 in 32 bits, and it must still be
  // refused; INT32_MAX by INT32_MAX is refused in the legacy encoding as well.
  EXPECT_FALSE(grid.ReadFromString(header(603, {65536, 65536}).c_str(), false));
  EXPECT_FALSE(grid.ReadFromString(header(603, {INT32_MAX, INT32_MAX}).c_str(), true));
  EXPECT_FALSE(priority.ReadFromString(header(503, {2}).c_str(), false));  // 2 x 2 values
  // A refused read leaves each structure as it was: the list still holds 9, the queue one item and
  // the grid a width of 1.
  EXPECT_EQ(list.Size(), 1);
  EXPECT_EQ(list.At(0)->real, 9.0);
  EXPECT_EQ(queue.Size(), 1);
  EXPECT_EQ(grid.width, 1);
  // At least one refusal is reported on the debug console with the word "refused".
  EXPECT_NE(console.text.find("refused"), std::string::npos);

  // 300 nested arrays: the reader stops at its depth limit.
  const std::string deep = Hex([](MemoryStream* s) {
    s->WriteInt32(303);
    s->WriteInt32(1);
    for (int i = 0; i < 300; ++i) {
      s->WriteInt32(KIND_ARRAY);
      s->WriteInt32(1);
    }
    s->WriteInt32(KIND_NUMBER);
    s->WriteDouble(1);
  });
  // The read succeeds, and counting the arrays that have a first item gives 256, the depth limit,
  // not the 300 that were written.
  ASSERT_TRUE(list.ReadFromString(deep.c_str(), false));
  int depth = 0;
  for (const RValue* v = list.At(0); RValue_Kind(v) == KIND_ARRAY && v->arr->length > 0;
       v = &v->arr->items[0]) {
    ++depth;
  }
  EXPECT_EQ(depth, 256);

  // An array inside itself is written to the same depth, not forever.
  RValue cyclic = ArrayValue(Array_New());
  // The array's only item is the array itself, so a writer that followed items without limit would
  // never end; the test requires only that some text comes back.
  cyclic.arr->items = static_cast<RValue*>(MM_Alloc(sizeof(RValue)));
  cyclic.arr->length = 1;
  RValue_CopyConstruct(&cyclic.arr->items[0], &cyclic);
  list.Clear();
  list.Add(&cyclic);
  EXPECT_FALSE(Written(list).empty());
  list.Clear();
}

}  // namespace
