// The compiled game's link record. The game has no compiled code yet: its
// record lists no function and no name.
#include "game/compiled_code.h"

#include "runner/data/link_record.h"

namespace {

VSLVariableRecord* g_variables[] = {nullptr};
VSLFunctionRecord* g_functions[] = {nullptr};

}  // namespace

void LinkCompiledCode(VSLLinkRecord* record) {
  record->global_count = 0;
  record->instance_count = 0;
  record->code_count = 0;
  record->variables = g_variables;
  record->functions = g_functions;
  record->rows = nullptr;
}
