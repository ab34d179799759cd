// Error objects: the seven error types with their prototypes and
// constructors, the objects they make and the text of an error.
#pragma once

#include <cstdint>

#include "runner/core/foundation/rvalue.h"

class KKObjectBase;

// out (its old content released) becomes a new error object of the type:
// "message" (the first argument read as a text, else empty), "name" and
// "callstack", and in internal slot 0 a holder whose "constructor" is the
// error object itself.
void JS_NewError(const char* type_name, KKObjectBase* prototype, RValue* out, CInstance* self,
                 int32_t argc, RValue* args);

// The constructors: called or constructed, each makes an error of its type.
void JS_Error_Construct(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                        RValue* args);
void JS_EvalError_Construct(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                            RValue* args);
void JS_RangeError_Construct(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                             RValue* args);
void JS_ReferenceError_Construct(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                                 RValue* args);
void JS_SyntaxError_Construct(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                              RValue* args);
void JS_TypeError_Construct(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                            RValue* args);
void JS_URIError_Construct(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                           RValue* args);

// Error.prototype.toString (self = the error): "name: message", the name or
// the message alone when the other is empty. Only objects of class "Error"
// qualify; anything else raises the TypeError "NoMessage".
void JS_Error_ToString(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                       RValue* args);

// Builds the seven prototypes and constructors and adds the constructors to
// the global object.
void JS_InitErrorPrototypes();
