// The language builtins: `new`, `delete`, `typeof`, `instanceof`, `throw`
// (the try hooks are in js_try.h), for-in iteration, object, array and
// accessor literals, the special names self, other, global and null,
// static-variable inheritance, the unhandled-exception handler, and the
// test-harness names. Compiled code and bytecode reach them by row index of
// the builtin table.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

// Registers the family in the builtin table (last of the platform-service
// registrars).
void JS_RegisterLanguageBuiltins();

// "$PRINT": the text to the debug output console.
void F_TestHarnessPrint(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                        RValue* args);
// "$FAIL", "$ERROR", "ERROR", "testFailed": the text as a runtime error.
void F_TestHarnessFail(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                       RValue* args);

// @@typeof@@ (value): "number", "string", "undefined", "function", "object",
// "boolean" or "[[unknown]]".
void F_JS_TypeOf(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// @@new@@ (function, arguments...): the function's [[Construct]].
void F_JS_New(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// @@delete@@ (value): releases what the value holds; it becomes undefined.
void F_JS_Delete(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// @@instanceof@@ (constructor, value): a bool from [[HasInstance]].
void F_JS_InstanceOf(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                     RValue* args);

// @@This@@, @@Other@@, @@Global@@, @@GlobalScope@@, @@Null@@, @@NullObject@@.
void F_JS_This(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Other(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Global(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_GlobalScope(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                      RValue* args);
void F_JS_Null(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_NullObject(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                     RValue* args);

// @@GetInstance@@ (target): the first instance the target names, as an
// object value (a null object when there is none).
void F_JS_GetInstance(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                      RValue* args);
// @@script_ref@@ (script id): a function object for the script.
void F_JS_ScriptRef(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                    RValue* args);

// @@NewVSLArray@@ (items...): a script array literal.
void F_JS_NewVSLArray(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                      RValue* args);
// @@NewArray@@ (items...): an array literal of the object runtime, its
// elements enumerable.
void F_JS_NewArray(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                   RValue* args);
// @@NewObject@@ (name, value, ...): a struct literal.
void F_JS_NewObject(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                    RValue* args);
// @@NewVSLObject@@ (constructor, arguments...): `new` of a script
// constructor, given as a function object or a script id.
void F_JS_NewVSLObject(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                       RValue* args);
// @@NewProperty@@ (setter, getter): an accessor literal.
void F_JS_NewProperty(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                      RValue* args);
// @@CopyStatic@@ (script): copies the script's statics into self's
// prototype once.
void F_JS_CopyStatic(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                     RValue* args);

// @@ForInIterator@@ (value): an iterator value over the object the value
// converts to (enumerable names, prototypes included); undefined for
// undefined and null.
void F_JS_ForInIterator(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                        RValue* args);
// @@ForInIteratorGetNext@@ (iterator): the next name, undefined at the end.
void F_JS_ForInIteratorGetNext(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                               RValue* args);
// @@ForInIteratorDelete@@ (iterator): frees the iterator.
void F_JS_ForInIteratorDelete(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                              RValue* args);

// @@throw@@ (value): throws a copy of the value; from bytecode the value
// goes to the handler search of js_try.h instead.
void F_JS_Throw(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// exception_unhandled_handler (handler): installs the handler (a callable,
// a function number or undefined); the result is the previous one.
void F_ExceptionUnhandledHandler(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                                 RValue* args);
