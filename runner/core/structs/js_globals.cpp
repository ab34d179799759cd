// Storage of the struct runtime's one-of-a-kind objects and values.
#include "runner/core/structs/js_globals.h"

// JS_InitNumberPrototype reads this as the Number constructor's prototype link, so when it is
// still null at that call the constructor gets no link.
KKObjectBase* g_JSObjectPrototype = nullptr;
KKObjectBase* g_JSFunctionPrototype = nullptr;
KKObjectBase* g_JSArrayPrototype = nullptr;
KKObjectBase* g_JSStringPrototype = nullptr;
KKObjectBase* g_JSRegExpPrototype = nullptr;
// JS_InitBooleanPrototype sets this to a Boolean object whose primitive value is false.
KKObjectBase* g_JSBooleanPrototype = nullptr;
KKObjectBase* g_JSErrorPrototype = nullptr;
KKObjectBase* g_JSEvalErrorPrototype = nullptr;
KKObjectBase* g_JSRangeErrorPrototype = nullptr;
KKObjectBase* g_JSReferenceErrorPrototype = nullptr;
KKObjectBase* g_JSSyntaxErrorPrototype = nullptr;
KKObjectBase* g_JSTypeErrorPrototype = nullptr;
KKObjectBase* g_JSURIErrorPrototype = nullptr;
KKObjectBase* g_JSPlainStructPrototype = nullptr;
// JS_NewNumberObject links each new Number object to whatever this holds at that moment, null
// included.
KKObjectBase* g_JSNumberPrototype = nullptr;
KKObjectBase* g_JSDatePrototype = nullptr;
KKObjectBase* g_JSObjectConstructor = nullptr;
