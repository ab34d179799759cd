// The variable builtins: reading, writing, testing, listing and removing
// variables by name on the global object, on instances and on structs.
#pragma once

// Registers the sixteen variable_* builtins.
void Function_Variable_Register();
