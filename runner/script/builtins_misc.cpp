// The rows of the miscellaneous builtins in their fixed order: each family
// registers a contiguous run of rows at its place.
#include "runner/script/builtins_misc.h"

void Function_Misc_Register() {
  Function_Debug_Register();
  Function_Date_Register();
}
