// Regular expressions of the struct runtime over PCRE (8-bit, without its
// UTF-8 mode): the `RegExp` constructor and prototype, and the String
// methods that take patterns. Every position these report or accept is a
// byte offset into the UTF-8 text.
#pragma once

#include <cstdint>

class CInstance;
class KKObjectBase;
struct RValue;

// Called once by the global set-up, after the Object and Function
// prototypes exist.
void JS_InitRegExpPrototype();

void JS_RegExp_Construct(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                         RValue* args);
// `RegExp` called without `new` constructs alike.
void JS_RegExp_Call(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                    RValue* args);
void JS_RegExp_Exec(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                    RValue* args);
void JS_RegExp_Test(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                    RValue* args);
void JS_RegExp_ToString(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                        RValue* args);

// Searches the regexp's pattern in text (length bytes) from start on: the
// end of the match, with "lastIndex" set to it and the pair count in
// *match_count, or -1 with "lastIndex" 0. vector takes the offset pairs.
int32_t JS_RegExp_MatchFrom(KKObjectBase* regexp, const char* text, int32_t length,
                            int32_t* vector, int32_t vector_size, int32_t* match_count,
                            int32_t start);

void JS_String_Match(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                     RValue* args);
void JS_String_Replace(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                       RValue* args);
void JS_String_Search(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                      RValue* args);
void JS_String_Split(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                     RValue* args);
// The pattern replacement and the pattern split of replace and split
// (regexp: a RegExp object; subject: the string value S).
void JS_RegExp_Replace(RValue& result, KKObjectBase* regexp, const RValue* subject,
                       const RValue* replacement);
void JS_RegExp_Split(RValue& result, KKObjectBase* regexp, const RValue* subject, int64_t limit);
