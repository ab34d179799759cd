// The compiled game's link record. Every code entry has its row; the
// JSON-struct library brings its own rows and the records they call
// through.
#include "game/compiled_code.h"

#include <array>
#include <utility>
#include <vector>

#include "game/jsons/jsons_link.h"
#include "game/jsons/jsons_reset.h"
#include "game/link_names.h"
#include "game/start_rows.h"
#include "runner/core/script/compiled_link.h"

VSLFunctionRecord g_row_records[kGameCodeRowCount];

namespace {

constexpr std::pair<int32_t, CompiledScriptFunction> kBuilt[] = {
#define ROW(id, body) {kRow_##id, body},
#define STRUCT_LITERAL(id, body, name) {kRow_##id, body},
#define LIBRARY_ROW(id, name)
#include "game/code_rows.def"
};

std::array<CompiledCodeRow, kGameCodeRowCount> g_rows;
// The game's function records followed by the library's, null-terminated.
std::vector<VSLFunctionRecord*> g_functions;

}  // namespace

void LinkCompiledCode(VSLLinkRecord* record) {
  for (int32_t row = 0; row < kGameCodeRowCount; ++row) {
    g_row_records[row] = {kGameCodeRowNames[row], 100000 + row};
    g_rows[row] = {kGameCodeRowNames[row], nullptr, &g_row_records[row]};
  }
  for (const auto& [row, function] : kBuilt) g_rows[row].function = function;
  for (int32_t i = 0; i < Jsons_RowCount(); ++i) {
    const JsonsRow& jsons = Jsons_Rows()[i];
    if (jsons.entry >= 0 && jsons.entry < kGameCodeRowCount) g_rows[jsons.entry] = *jsons.row;
  }
  // Each load brings new static structs: the library's once-flags start over.
  Jsons_Reset();
  LinkNames_Reset();
  StartRows_Reset();
  g_functions.clear();
  for (VSLFunctionRecord** f = LinkNames_Functions(); *f != nullptr; ++f) g_functions.push_back(*f);
  for (VSLFunctionRecord** f = Jsons_FunctionRecords(); *f != nullptr; ++f) {
    g_functions.push_back(*f);
  }
  g_functions.push_back(nullptr);
  record->global_count = kGameVariableCount;
  record->instance_count = kGameVariableCount;
  record->code_count = kGameCodeRowCount;
  record->variables = LinkNames_Variables();
  record->functions = g_functions.data();
  record->rows = g_rows.data();
}
