// The kind-independent data-structure builtins and the family's registrar.
#include "runner/ds/builtins_ds.h"

#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/value_compare.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/ds/ds_lock.h"
#include "runner/ds/ds_table.h"

namespace {

void F_DsSetPrecision(RValue& /*result*/, CInstance* /*self*/, CInstance* /*other*/,
                      int32_t /*argc*/, RValue* args) {
  DS_SetPrecision(Arg_GetReal(args, 0));
}

// Never reports: arguments that do not convert give 0 like a handle that
// names nothing.
void F_DsExists(RValue& result, CInstance* /*self*/, CInstance* /*other*/, int32_t /*argc*/,
                RValue* args) {
  RValue_SetReal(&result, 0.0);
  int32_t handle;
  int32_t kind;
  {
    ErrorSuppressScope quiet;
    g_ErrorPending = false;
    handle = Arg_GetInt32(args, 0);
    kind = Arg_GetInt32(args, 1);
    if (quiet.Pending()) return;
  }
  DsLock lock;
  const DsTable* table = DsTable_Of(kind);
  if (table != nullptr && DsTable_IsValid(table, handle)) RValue_SetReal(&result, 1.0);
}

}  // namespace

void Function_Data_Structures_Register() {
  static constexpr BuiltinRow kRows[] = {
      {"ds_set_precision", F_DsSetPrecision, 1},
      {"ds_exists", F_DsExists, 2},
  };
  BuiltinRows_Register(kRows);
  DsStack_RegisterBuiltins();
  DsQueue_RegisterBuiltins();
  DsList_RegisterBuiltins();
  DsMap_RegisterBuiltins();
}
