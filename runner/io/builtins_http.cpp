// The HTTP builtins' rows. Cross-origin settings mean nothing to a native
// runner: the setting reads as the empty text and setting it does nothing.
#include "runner/foundation/ref_string.h"
#include "runner/foundation/rvalue.h"
#include "runner/io/file_builtins_internal.h"
#include "runner/script/code_function.h"

namespace {

void F_HttpGetRequestCrossorigin(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_Free(&result);
  RValue_InitString(&result, "");
}

void F_HttpSetRequestCrossorigin(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

}  // namespace

void Http_Register() {
  Code_Function_Register("http_get_request_crossorigin", F_HttpGetRequestCrossorigin, 0, false);
  Code_Function_Register("http_set_request_crossorigin", F_HttpSetRequestCrossorigin, 1, false);
}
