// The standard objects of the struct runtime, built once per loaded game
// whose header enables that runtime: the prototypes and constructors on the
// global object, its own members, the builtin-name object "bl" and the
// "resource" struct that names every asset.
#pragma once

// Every initialiser in the fixed order; the global object must exist.
void JS_InitGlobalObjects();
// The global object's own members and the builtin-name object.
void JS_InitGlobalObject();
// The "resource" struct from the loaded asset tables.
void JS_BuildResourceObject();

// The header chunk's rows that run the two when the header's flag is set.
void GlobalObjects_InstallServices();
