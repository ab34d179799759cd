// The registrar of the miscellaneous builtins, and the registrars of the
// families whose rows it enters at their places.
#pragma once

void Function_Misc_Register();

void Function_Debug_Register();
void Function_Date_Register();
