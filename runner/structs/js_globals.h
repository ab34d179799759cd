// The struct runtime's one-of-a-kind objects: the standard prototypes, the
// global object and the global scope object. Each is null until the set-up
// that makes it has run (the plain-struct prototype is made on first use).
#pragma once

#include "runner/foundation/rvalue.h"

class KKObjectBase;

extern KKObjectBase* g_JSObjectPrototype;
extern KKObjectBase* g_JSFunctionPrototype;
extern KKObjectBase* g_JSArrayPrototype;
extern KKObjectBase* g_JSBooleanPrototype;
extern KKObjectBase* g_JSErrorPrototype;
extern KKObjectBase* g_JSEvalErrorPrototype;
extern KKObjectBase* g_JSRangeErrorPrototype;
extern KKObjectBase* g_JSReferenceErrorPrototype;
extern KKObjectBase* g_JSSyntaxErrorPrototype;
extern KKObjectBase* g_JSTypeErrorPrototype;
extern KKObjectBase* g_JSURIErrorPrototype;
extern KKObjectBase* g_JSPlainStructPrototype;
// The struct of global variables, and the scope that name lookups start at
// (the same object at start-up).
extern KKObjectBase* g_JSGlobalObject;
extern KKObjectBase* g_JSGlobalScope;

// The NaN value that ToNumber gives undefined (bits 0x7FFFFFFFFFFFFFFF). It
// holds that value from the start, so conversions need no set-up.
extern RValue g_JSNaN;
