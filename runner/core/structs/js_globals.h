// The struct runtime's one-of-a-kind objects: the standard prototypes, the
// global object and the global scope object. Each is null until the set-up
// that makes it has run (the plain-struct prototype is made on first use).
#pragma once

#include "runner/core/foundation/rvalue.h"

class KKObjectBase;

extern KKObjectBase* g_JSObjectPrototype;
extern KKObjectBase* g_JSFunctionPrototype;
extern KKObjectBase* g_JSArrayPrototype;
extern KKObjectBase* g_JSStringPrototype;
extern KKObjectBase* g_JSRegExpPrototype;
extern KKObjectBase* g_JSBooleanPrototype;
extern KKObjectBase* g_JSErrorPrototype;
extern KKObjectBase* g_JSEvalErrorPrototype;
extern KKObjectBase* g_JSRangeErrorPrototype;
extern KKObjectBase* g_JSReferenceErrorPrototype;
extern KKObjectBase* g_JSSyntaxErrorPrototype;
extern KKObjectBase* g_JSTypeErrorPrototype;
extern KKObjectBase* g_JSURIErrorPrototype;
extern KKObjectBase* g_JSPlainStructPrototype;
extern KKObjectBase* g_JSNumberPrototype;
extern KKObjectBase* g_JSDatePrototype;
// The `Object` constructor.
extern KKObjectBase* g_JSObjectConstructor;
// The global object and scope live with the collector's roots, g_JSNaN
// with the value.
#include "runner/core/foundation/gc_container.h"
