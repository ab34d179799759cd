// The script family of the resource builtins: whether a script exists, its
// name, and the dynamic call of a script or builtin by number.
#pragma once

void Function_Script_Register();
