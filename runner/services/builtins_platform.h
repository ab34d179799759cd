// The platform family's builtins, in the builtin group "Vael..".
#pragma once

// The rows of the query, display and virtual-key builtins.
void Platform_RegisterQueryFunctions();
// The rows of the URL, hash and Base64 builtins.
void Platform_RegisterTextFunctions();
// The family's constants, right after the builtin constants.
void Platform_RegisterConstants();
// vsl_release_mode: the grid accessors and the vertex builtins are
// registered again, without their checks when on.
void StartUp_SetReleaseMode(bool on);
