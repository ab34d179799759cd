// Test programs of the instance world and above start with its target
// services and the extension table installed, as start-up installs them.
#include "runner/instances/instance_targets.h"

namespace {

const bool g_installed = [] {
  Instances_InstallServices();
  return true;
}();

}  // namespace
