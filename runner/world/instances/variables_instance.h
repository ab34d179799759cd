// The instance-level builtin variables: fields of the instance an access is
// made on.
#pragma once

// Registers the instance-level rows, in their fixed order.
void Variable_BuiltIn_RegisterInstance();
