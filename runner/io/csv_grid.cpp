// The CSV reader behind load_csv. Counting the fields of the first line and
// copying every line's fields walk the text with the one field scanner, so
// the grid's width and the fields copied never disagree about quotes.
#include "runner/io/csv_grid.h"

#include <string>
#include <vector>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_grid.h"
#include "runner/ds/ds_table.h"
#include "runner/io/builtins_file.h"
#include "runner/io/file_builtins_internal.h"
#include "runner/io/load_save.h"

namespace {

struct Line {
  const char* begin;
  const char* end;
};

// CR ends a line; LF ends one unless it follows a CR. The rest after the
// last break is one more line unless the text ends with CR or CR LF, so a
// text ending with a lone LF has an empty last line.
std::vector<Line> SplitLines(const char* text, int32_t size) {
  std::vector<Line> lines;
  const char* end = text + size;
  const char* start = text;
  const char* p = text;
  while (p < end) {
    if (*p == '\r') {
      lines.push_back({start, p});
      ++p;
      if (p < end && *p == '\n') ++p;
      start = p;
    } else if (*p == '\n') {
      lines.push_back({start, p});
      start = ++p;
    } else {
      ++p;
    }
  }
  const bool ends_with_cr =
      size > 0 && (end[-1] == '\r' || (size > 1 && end[-1] == '\n' && end[-2] == '\r'));
  if (!ends_with_cr) lines.push_back({start, end});
  return lines;
}

// One field from p (at most up to end), its text into field when not null;
// returns where the next field starts, or null after the line's last field.
// Outside a quoted field a comma ends it; a quoted field ends at a quote
// followed by a comma or the end of the line.
const char* NextField(const char* p, const char* end, std::string* field) {
  const bool quoted = p < end && *p == '"';
  if (quoted) ++p;
  while (p < end) {
    const char c = *p;
    if (c == '"') {
      const bool last = p + 1 == end;
      if (quoted && (last || p[1] == ',')) return last ? nullptr : p + 2;
      if (!last && p[1] == '"') {
        if (field != nullptr) field->push_back('"');
        p += 2;
        continue;
      }
    } else if (c == ',' && !quoted) {
      return p + 1;
    }
    if (field != nullptr) field->push_back(c);
    ++p;
  }
  return nullptr;
}

}  // namespace

int32_t CSV_GridFromText(const char* text, int32_t size) {
  if (text == nullptr || size <= 0) return -1;
  const std::vector<Line> lines = SplitLines(text, size);
  // Both counts are at most size + 1, so each fits; their product is bounded
  // by the grid's own limit before anything is made.
  int64_t columns = 0;
  for (const char* p = lines[0].begin; p != nullptr; p = NextField(p, lines[0].end, nullptr)) {
    ++columns;
  }
  const int64_t rows = int64_t(lines.size());
  if (columns > INT32_MAX || rows > INT32_MAX ||
      !CDS_Grid::SizeFits(int32_t(columns), int32_t(rows))) {
    OutputConsole->Output("load_csv: a grid of %lld x %lld cells is too large\n",
                          static_cast<long long>(columns), static_cast<long long>(rows));
    return -1;
  }
  const int32_t id = DsGrid_Create(int32_t(columns), int32_t(rows));
  DsTable* table = DsTable_Of(DS_KIND_GRID);
  if (!DsTable_IsValid(table, id)) return -1;
  auto* grid = static_cast<CDS_Grid*>(table->slots[id]);
  if (grid->width != int32_t(columns) || grid->height != int32_t(rows)) {
    table->slots[id] = nullptr;
    delete grid;
    return -1;
  }
  std::string field;
  RValue value;
  RValue_SetUndefined(&value);
  for (int32_t y = 0; y < grid->height; ++y) {
    const Line& line = lines[size_t(y)];
    const char* p = line.begin;
    for (int32_t x = 0; x < grid->width && p != nullptr; ++x) {
      field.clear();
      p = NextField(p, line.end, &field);
      RValue_SetString(&value, field.c_str());
      DSGrid_SetCell(grid, x, y, &value);
      RValue_Free(&value);
    }
  }
  return id;
}

int32_t CSV_LoadGrid(const char* name) {
  if (name == nullptr) return -1;
  int32_t size = 0;
  uint8_t* bytes = LoadSave_SaveFileExists(name)
                       ? LoadSave_ReadSaveFile(name, &size, CSV_FILE_LIMIT)
                       : LoadSave_ReadBundleFile(name, &size, CSV_FILE_LIMIT);
  if (bytes == nullptr) return -1;
  const int32_t id = CSV_GridFromText(reinterpret_cast<const char*>(bytes), size);
  MM_Free(bytes);
  return id;
}

namespace {

void F_LoadCsv(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_Free(&result);
  RValue_SetReal(&result, -1);
  if (RValue_Kind(&args[0]) != KIND_STRING) {
    VM_ReportError("load_csv - parameter should be a filename");
    return;
  }
  RValue_SetReal(&result, CSV_LoadGrid(Arg_GetString(args, 0)));
}

}  // namespace

void Csv_Register() {
  static constexpr BuiltinRow kRows[] = {{"load_csv", F_LoadCsv, 1}};
  BuiltinRows_Register(kRows);
}
