// Test programs of the script runtime and above start as the runner does:
// the struct runtime and the interpreter have installed their services.
#include "runner/script/vm_services.h"
#include "runner/structs/js_services.h"

namespace {

const bool g_installed = [] {
  JS_InstallServices();
  VM_InstallServices();
  return true;
}();

}  // namespace
