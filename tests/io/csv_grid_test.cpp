// load_csv as scripts call it: the grid's size and cells for line endings,
// quoted fields and ragged lines, the file's place, and refusals.
#include "runner/io/csv_grid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/core/script/code_function.h"
#include "runner/ds/ds_grid.h"
#include "runner/ds/ds_table.h"
#include "runner/io/builtins_file.h"
#include "tests/support/builtin_call.h"
#include "tests/support/collected_test.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/save_area_fixture.h"

namespace {

using namespace test_support;

// SetUp calls Code_Function_Free before Csv_Register, and TearDown calls it again before the base
// TearDown, so every test starts and ends in the same registration state.
class CsvGridTest : public CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    Code_Function_Free();
    Csv_Register();
  }
  void TearDown() override {
    Code_Function_Free();
    CollectedTest::TearDown();
  }

  // Returns the builtin's number, or -999 when the result is not a number, so a wrong result kind
  // can be told apart from the -1 refusal; the result is freed before the id is returned.
  static double Load(const RValue& name) {
    RValue result = CallRow("load_csv", {name});
    const double id = RValue_Kind(&result) == KIND_NUMBER ? result.real : -999;
    RValue_Free(&result);
    return id;
  }

  // The grid's cells row by row, a number cell as "#".
  static std::vector<std::vector<std::string>> Cells(int32_t id) {
    std::vector<std::vector<std::string>> rows;
    DsTable* table = DsTable_Of(DS_KIND_GRID);
    // An id that is not a live grid gives no rows, so a refused load compares as an empty grid
    // instead of reading a bad slot.
    if (!DsTable_IsValid(table, id)) return rows;
    const auto* grid = static_cast<const CDS_Grid*>(table->slots[id]);
    for (int32_t y = 0; y < grid->height; ++y) {
      std::vector<std::string> row;
      for (int32_t x = 0; x < grid->width; ++x) {
        const RValue* cell = grid->CellAt(x, y);
        // A cell that holds no string is shown as "#"; in the "a,b,c\nd" case, the two cells after
        // "d" are expected this way.
        row.push_back(RValue_Kind(cell) == KIND_STRING ? TextOf(*cell) : "#");
      }
      rows.push_back(row);
    }
    return rows;
  }

  SaveAreaFixture files_;
};

using Rows = std::vector<std::vector<std::string>>;

TEST_F(CsvGridTest, GridsOfTexts) {
  // Each case pairs a file's text with the expected grid; the first line sets the width:
  // "a,b\nc,d,e,f" keeps two columns and drops "e" and "f", while "a,b,c\nd" widens "d"'s row to
  // three cells.
  const struct Case {
    const char* text;
    Rows rows;
  } cases[] = {
      {"a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}},
      {"a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
      {"a,b\nc,d\n", {{"a", "b"}, {"c", "d"}, {"", "#"}}},
      {"a,b\rc,d\r", {{"a", "b"}, {"c", "d"}}},
      {"\"x,\"\"y\"\"\",z", {{"x,\"y\"", "z"}}},
      {"a,b\nc,d,e,f", {{"a", "b"}, {"c", "d"}}},
      {"a,b,c\nd", {{"a", "b", "c"}, {"d", "#", "#"}}},
      {"a,\n,", {{"a", ""}, {"", ""}}},
      {"\n", {{""}, {""}}},
      {"\"a\"b,c\",d", {{"a\"b,c", "d"}}},
      {"a\"\"b,\"", {{"a\"b", ""}}},
      {"\"unended,x", {{"unended,x"}}},
  };
  for (const Case& c : cases) {
    // Every case overwrites the same "t.csv", so each load sees only its own text; the text is
    // streamed into any failure to name the case.
    files_.WriteSave("t.csv", c.text);
    const double id = Load(String("t.csv"));
    EXPECT_GE(id, 0) << c.text;
    EXPECT_EQ(Cells(int32_t(id)), c.rows) << c.text;
  }
}

TEST_F(CsvGridTest, TheSaveAreaComesBeforeTheBundle) {
  files_.WriteBundle("both.csv", "bundle");
  files_.WriteBundle("only.csv", "shipped");
  files_.WriteSave("both.csv", "saved");
  // The name exists in both places and the save area's copy is read; the next line shows a name
  // found only in the bundle still loads from there.
  EXPECT_EQ(Cells(int32_t(Load(String("both.csv")))), Rows({{"saved"}}));
  EXPECT_EQ(Cells(int32_t(Load(String("only.csv")))), Rows({{"shipped"}}));
}

TEST_F(CsvGridTest, RefusedFilesGiveMinusOne) {
  files_.WriteSave("empty.csv", "");
  EXPECT_EQ(Load(String("empty.csv")), -1);
  EXPECT_EQ(Load(String("missing.csv")), -1);
  // 4096 columns by 40,000 lines is past the grid's bound: refused before
  // anything is made.
  std::string wide(4095, ',');
  // 4095 commas make 4096 fields on the first line, and each newline adds a line.
  wide += std::string(40000, '\n');
  files_.WriteSave("wide.csv", wide);
  // The live grid count is taken before the load so the check after it shows the refused load made
  // no grid.
  const int32_t live = DsTable_LiveCount(DsTable_Of(DS_KIND_GRID));
  EXPECT_EQ(Load(String("wide.csv")), -1);
  EXPECT_EQ(DsTable_LiveCount(DsTable_Of(DS_KIND_GRID)), live);
  // A number where a filename belongs raises a script error with this text, not a -1 return.
  EXPECT_EQ(RaisedMessage([] { Load(Real(3)); }), "load_csv - parameter should be a filename");
}

}  // namespace
