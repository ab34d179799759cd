// RegExp objects over PCRE and the String methods that take patterns.
//
// An unanchored pcre_exec from offset i has tried every later start, so a
// search stops at its first "no match"; only a pattern using \G (anchored
// at the start offset, unknown to ECMAScript) is retried from each later
// offset. Every pattern runs under match and recursion limits, so no script
// pattern can spin or exhaust the stack.
#include "runner/core/structs/js_regexp_object.h"

#include <pcre.h>

#include <cstring>
#include <string>
#include <vector>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/base/utf8.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/owned_object.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/script_ref.h"
#include "runner/core/structs/js_array_object.h"
#include "runner/core/structs/js_conversions.h"
#include "runner/core/structs/js_errors.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_globals.h"
#include "runner/core/structs/js_object.h"
#include "runner/core/structs/js_string_helpers.h"

namespace {

// Member under which a RegExp keeps its JSRegExpPattern as a pointer value. PatternOf reads it
// back, and a missing or non-pointer member means the object has no pattern.
constexpr const char* kPatternMember = "[[Pattern]]";
// Match limit attached to every study block. A search that exceeds it gets a negative rc from
// pcre_exec, which callers report with their fallback text and treat as no match.
constexpr unsigned long kMatchLimit = 1000000;
// Recursion limit attached the same way. Exceeding it also yields a negative rc that lands in
// ReportExecError's default case.
constexpr unsigned long kRecursionLimit = 4000;

// The compiled pattern and its study data, owned by the RegExp object.
class JSRegExpPattern : public COwnedObject {
 public:
  // Frees the study data before the code it was made from. Either may be null when compile or
  // study produced nothing.
  ~JSRegExpPattern() override {
    if (extra != nullptr) pcre_free_study(extra);
    if (code != nullptr) pcre_free(code);
  }
  pcre* code = nullptr;
  pcre_extra* extra = nullptr;
  // Number of capturing groups, not counting the whole match, as reported by
  // PCRE_INFO_CAPTURECOUNT. It sizes the offset vector and sets the length of Exec's array to
  // captures + 1.
  int captures = 0;
  // \G anchors at the start offset: such a pattern is retried from each
  // later offset.
  bool retry = false;
};

// Any non-string kind or missing buffer reads as an empty text, so callers can strlen the result
// without null checks.
const char* TextOf(const RValue& v) {
  return RValue_Kind(&v) == KIND_STRING && v.str != nullptr && v.str->text != nullptr
             ? v.str->text
             : "";
}

// Builds an object-kind value that points at object with no flags, for handing an existing object
// to ToString or storing it in a slot.
RValue ObjectView(KKObjectBase* object) {
  RValue v;
  v.obj = object;
  v.flags = 0;
  v.kind = KIND_OBJECT;
  return v;
}

// Checks the class name only. The RegExp prototype passes too, so code that needs a compiled
// pattern goes through RequirePattern instead.
bool IsRegExp(const RValue* v) {
  return RValue_Kind(v) == KIND_OBJECT && JS_HasClass(v->obj, "RegExp");
}

// Null for a null object, an absent member, or a member that is not of pointer kind.
JSRegExpPattern* PatternOf(KKObjectBase* regexp) {
  RValue* member = regexp != nullptr ? regexp->FindMemberByName(kPatternMember) : nullptr;
  if (member == nullptr || RValue_Kind(member) != KIND_PTR) return nullptr;
  return static_cast<JSRegExpPattern*>(member->ptr);
}

// An unset member reads as false. Otherwise the member's ToBoolean decides.
bool BoolMember(KKObjectBase* object, const char* name) {
  ValueGuard v;
  JS_Get(object, &v.value, name);
  return RValue_Kind(&v.value) != KIND_UNSET && JS_ToBoolean(&v.value);
}

// throw_flag is passed through to JS_PutProperty and decides whether a failed write raises an
// error.
void PutNumber(KKObjectBase* object, const char* name, double x, bool throw_flag) {
  RValue v;
  RValue_SetReal(&v, x);
  JS_PutProperty(object, &v, name, throw_flag);
}

// Names the listed PCRE error codes. Any other negative code, such as the match or recursion
// limit, prints the caller's text instead.
void ReportExecError(int rc, const char* other) {
  const char* text;
  switch (rc) {
    case PCRE_ERROR_NULL: text = "PCRE_ERROR_NULL error\n"; break;
    case PCRE_ERROR_BADOPTION: text = "PCRE_ERROR_BADOPTION error\n"; break;
    case PCRE_ERROR_BADMAGIC: text = "PCRE_ERROR_BADMAGIC error\n"; break;
    case PCRE_ERROR_UNKNOWN_NODE: text = "PCRE_ERROR_UNKNOWN_NODE error\n"; break;
    case PCRE_ERROR_NOMEMORY: text = "PCRE_ERROR_NOMEMORY error\n"; break;
    default: text = other; break;
  }
  DebugOutputConsole->Output("%s", text);
}

// The offset pairs of a match: room for every group of the pattern.
std::vector<int> VectorFor(const JSRegExpPattern* pattern) {
  // PCRE fills start/end pairs in the first two thirds of the vector and uses the last third as
  // workspace, hence (captures + 1) * 3 ints. For example, 2 groups give 9 ints, with pairs in
  // 0..5.
  return std::vector<int>(size_t(pattern->captures + 1) * 3, 0);
}

// A search from start: PCRE's result (>= 1 a match, -1 none, other
// negative an error).
int Search(const JSRegExpPattern* pattern, const char* text, int length, int start,
           std::vector<int>* vector) {
  // A negative start or one past length returns no match without calling PCRE. For a pattern
  // without retry the loop body runs once.
  for (; start >= 0 && start <= length; ++start) {
    const int rc = pcre_exec(pattern->code, pattern->extra, text, length, start, 0,
                             vector->data(), int(vector->size()));
    // A match, an error, or a no-match for a pattern without \G ends the search at this offset.
    if (rc != PCRE_ERROR_NOMATCH || !pattern->retry) return rc;
  }
  return PCRE_ERROR_NOMATCH;
}

// S = ToString(this); false (after the TypeError, or while an exception
// unwinds) when the method ends.
bool ThisText(CInstance* self, RValue* out) {
  // this becomes an object view when self holds an object, else undefined, which ToString then
  // converts.
  KKObjectBase* object = JS_SelfObject(self);
  RValue this_value;
  if (object != nullptr) {
    this_value = ObjectView(object);
  } else {
    RValue_SetUndefined(&this_value);
  }
  const int status = JS_ToString(out, &this_value);
  // An exception that is already unwinding is left to propagate, and no TypeError is added.
  if (status == JS_STATUS_UNWINDING) return false;
  if (status != JS_STATUS_OK) {
    JS_ThrowTypeError("NoMessage");
    return false;
  }
  return true;
}

// The RegExp a string method works with: argument 0 when it is one, else
// a new one of argument 0. Null when none could be made.
KKObjectBase* PatternArgument(int32_t argc, RValue* args, ValueGuard* made) {
  // An existing RegExp is used itself, so its lastIndex is the one that exec and match update.
  if (argc >= 1 && IsRegExp(&args[0])) return args[0].obj;
  RValue pattern;
  if (argc >= 1) {
    pattern = args[0];
  } else {
    RValue_SetUndefined(&pattern);
  }
  // Otherwise the argument, or undefined, is compiled with no flags. made holds the new object
  // until the caller's guard ends. A compile error leaves no object, and the function returns
  // null.
  JS_RegExp_Construct(made->value, nullptr, nullptr, 1, &pattern);
  return RValue_Kind(&made->value) == KIND_OBJECT ? made->value.obj : nullptr;
}

// The pattern of a RegExp that a method works on; a RegExp without one
// (the prototype) raises the TypeError.
JSRegExpPattern* RequirePattern(KKObjectBase* regexp) {
  // The class test comes first, because PatternOf alone would accept any object that carries the
  // member name.
  JSRegExpPattern* pattern = JS_HasClass(regexp, "RegExp") ? PatternOf(regexp) : nullptr;
  if (pattern == nullptr) JS_ThrowTypeError("NoMessage");
  return pattern;
}

char* CopyBlock(const char* text, int length) {
  // One extra byte for the terminating NUL. The block comes from MM_Alloc and is released with
  // MM_Free by whoever ends up holding the record.
  auto* block = static_cast<char*>(MM_Alloc(uint64_t(length) + 1));
  std::memcpy(block, text, size_t(length));
  block[length] = '\0';
  return block;
}

// The match record of a search's pairs (rc of them).
JSMatchRecord RecordOf(const char* text, const std::vector<int>& vector, int rc) {
  JSMatchRecord record;
  // rc pairs are copied: the whole match plus groups up to the last one PCRE set.
  record.count = rc;
  record.entries = static_cast<JSMatchEntry*>(MM_Alloc(uint64_t(rc) * sizeof(JSMatchEntry)));
  for (int n = 0; n < rc; ++n) {
    const int start = vector[size_t(2 * n)];
    const int end = vector[size_t(2 * n + 1)];
    record.entries[n].start = start;
    record.entries[n].end = end;
    // A group that took no part has offsets -1/-1, so its text is null rather than a copy.
    record.entries[n].text = start >= 0 && end >= start ? CopyBlock(text + start, end - start)
                                                        : nullptr;
  }
  return record;
}

void AppendString(KKObjectBase* array, const char* text, size_t length) {
  // Appends at index slot_count, the end of the store. The std::string makes a NUL-terminated copy
  // of the length-bounded piece.
  KKObjectBase* store = JS_Array_GetStore(array);
  const std::string piece(text, length);
  ValueGuard v;
  RValue_SetString(&v.value, piece.c_str());
  // On success the new element is the last slot, which gets default property flags.
  if (JS_ArrayStore_Put(store, store->slot_count, &v.value)) {
    store->slots[store->slot_count - 1].flags = JS_PROPERTY_DEFAULT;
  }
}

int32_t CountOf(KKObjectBase* array) { return JS_Array_GetStore(array)->slot_count; }

// The exec of a RegExp on S (its pattern known): the match array or null.
void Exec(RValue& result, KKObjectBase* regexp, JSRegExpPattern* pattern, const RValue* subject) {
  // Offsets from PCRE are byte offsets into the UTF-8 text, so index and lastIndex count bytes,
  // not characters.
  const char* s = TextOf(*subject);
  const int length = int(std::strlen(s));
  ValueGuard last;
  JS_Get(regexp, &last.value, "lastIndex");
  // A RegExp without lastIndex starts from 0.
  if (RValue_Kind(&last.value) == KIND_UNSET) RValue_SetReal(&last.value, 0);
  // Only a global RegExp starts at lastIndex. A lastIndex past the text or negative makes Search
  // report no match, which then resets lastIndex to 0.
  const int start = BoolMember(regexp, "global") ? Arg_GetInt32(&last.value, 0) : 0;
  std::vector<int> vector = VectorFor(pattern);
  int rc = Search(pattern, s, length, start, &vector);
  // rc 0 is handled as a failure together with errors and no match.
  if (rc < 0 && rc != PCRE_ERROR_NOMATCH) ReportExecError(rc, "unkown error\n");
  if (rc <= 0) {
    // Every failure resets lastIndex to 0, whether or not the RegExp is global, with writes that
    // do not throw.
    PutNumber(regexp, "lastIndex", 0, false);
    RValue_Free(&result);
    result.i64 = 0;
    result.flags = 0;
    result.kind = KIND_NULL;
    return;
  }
  // On a match lastIndex becomes the byte end of the whole match, even for a non-global RegExp.
  PutNumber(regexp, "lastIndex", vector[1], true);
  JS_NewArrayObject(&result, nullptr, nullptr, pattern->captures + 1);
  KKObjectBase* array = result.obj;
  array->AddRealMember("index", vector[0], JS_PROPERTY_DEFAULT);
  array->AddValueMember("input", subject, JS_PROPERTY_DEFAULT);
  // One element per group of the pattern, including groups beyond rc. pcre_get_substring fails for
  // those, and their element is stored without a string.
  for (int n = 0; n <= pattern->captures; ++n) {
    const char* captured = nullptr;
    const int got = pcre_get_substring(s, vector.data(), rc, n, &captured);
    ValueGuard element;
    if (got >= 0) RValue_SetString(&element.value, captured);
    if (captured != nullptr) pcre_free_substring(captured);
    RValue key;
    RValue_SetReal(&key, n);
    JS_Array_PutIndexed(&result, &key, &element.value);
    KKObjectBase* store = JS_Array_GetStore(array);
    // Slot n exists after the indexed put, so its flags can be set directly.
    store->slots[n].flags = JS_PROPERTY_DEFAULT;
  }
  // length is written explicitly as captures + 1, the element count.
  PutNumber(array, "length", pattern->captures + 1, false);
}

// Stores the prototype as hidden internal slot 0 of the constructor object.
void SetSlot0(KKObjectBase* constructor, KKObjectBase* prototype) {
  RValue slot = ObjectView(prototype);
  JS_SetInternalSlot(constructor, JS_INTERNAL_SLOT_0, &slot, JS_PROPERTY_HIDDEN);
}

// Text replacement of the first occurrence of a search text.
void ReplaceText(RValue& result, const RValue* subject, int32_t argc, RValue* args) {
  // Replaces only the first occurrence of the search text. There is no global form for plain text.
  ValueGuard search;
  RValue undefined;
  RValue_SetUndefined(&undefined);
  // Any failed conversion of the search value, including one that is unwinding, raises a TypeError
  // here.
  if (JS_ToString(&search.value, argc >= 1 ? &args[0] : &undefined) != JS_STATUS_OK) {
    JS_ThrowTypeError("NoMessage");
    return;
  }
  const char* s = TextOf(*subject);
  const char* needle = TextOf(search.value);
  // An empty subject never matches, even for an empty search text, and the result is a copy of the
  // subject.
  const char* found = *s != '\0' ? UTF8_Find(s, needle) : nullptr;
  if (found == nullptr) {
    RValue_Free(&result);
    RValue_CopyConstruct(&result, subject);
    return;
  }
  // Byte offset of the match. It is also the position passed to a replacement function.
  const size_t at = size_t(found - s);
  // The search compares characters: the match spans as many of the text's
  // characters as the needle has, which may be fewer bytes than the
  // needle's when a sequence is cut short by the text's end.
  const char* match_end = found;
  // Walks as many characters as the needle has. For example, a two-character needle advances two
  // decoded characters, however many bytes each takes.
  for (int n = UTF8_Length(needle); n > 0 && *match_end != '\0'; --n) UTF8_DecodeChar(&match_end);
  const size_t matched = size_t(match_end - found);
  // A growing text: the result has no size limit.
  std::string out(s, at);
  const RValue* replacement = argc >= 2 ? &args[1] : &undefined;
  // A callable object replacement is called in the global scope with the search text, the byte
  // offset and the subject. Its result is converted to a string.
  if (RValue_Kind(replacement) == KIND_OBJECT && JS_IsCallable(replacement)) {
    RValue call_args[3];
    RValue_CopyConstruct(&call_args[0], &search.value);
    RValue_SetReal(&call_args[1], double(at));
    RValue_CopyConstruct(&call_args[2], subject);
    // Frees the three call arguments on every return path, including the early return while an
    // exception unwinds.
    struct Release {
      ~Release() {
        for (RValue& v : *values) RValue_Free(&v);
      }
      RValue (*values)[3];
    } release{&call_args};
    ValueGuard called;
    CInstance* scope = JS_AsSelf(g_JSGlobalScope);
    if (JS_CallFunction(scope, scope, &called.value, replacement->obj, 3, call_args) ==
        JS_STATUS_UNWINDING) {
      return;
    }
    ValueGuard text;
    // A result that fails ToString adds nothing, leaving the match removed.
    if (JS_ToString(&text.value, &called.value) == JS_STATUS_OK) out += TextOf(text.value);
  } else {
    ValueGuard text;
    const int status = JS_ToString(&text.value, replacement);
    if (status == JS_STATUS_UNWINDING) return;
    if (status != JS_STATUS_OK) {
      JS_ThrowTypeError("NoMessage");
      return;
    }
    // Expands $$, $&, $' and $`. Any other pair, such as "$1", is copied unchanged, and a lone '$'
    // at the end stays literal.
    for (const char* p = TextOf(text.value); *p != '\0'; ++p) {
      if (*p != '$' || p[1] == '\0') {
        out += *p;
        continue;
      }
      ++p;
      switch (*p) {
        case '$': out += '$'; break;
        case '&': out.append(found, matched); break;
        // Appends the subject from the end of the match through its terminating NUL.
        case '\'': out += found + matched; break;
        case '`': out.append(s, at); break;
        default:
          out += '$';
          out += *p;
          break;
      }
    }
  }
  // Keeps the subject text that follows the match.
  out += found + matched;
  RValue_SetString(&result, out.c_str());
}

// Split by a text separator over bytes.
void SplitText(KKObjectBase* array, const char* s, const char* separator, int64_t limit) {
  // Lengths are in bytes, and JS_SplitMatch decides whether the separator matches at a position.
  const int32_t length = int32_t(std::strlen(s));
  const int32_t separator_length = int32_t(std::strlen(separator));
  // An empty subject gives [""] unless the separator matches the empty text at 0, in which case
  // the array stays empty.
  if (length == 0) {
    if (JS_SplitMatch(s, length, 0, separator, separator_length) < 0) {
      AppendString(array, s, 0);
    }
    return;
  }
  int32_t p = 0;
  int32_t q = 0;
  // p starts the current piece and q is the position tried. e is the end of a separator match at
  // q, or negative.
  while (q != length) {
    const int32_t e = JS_SplitMatch(s, length, q, separator, separator_length);
    // A separator match ending at the piece start adds nothing, so an empty separator splits per
    // byte. For "ab" and "": q=0 gives e=0=p and is skipped; q=1 gives e=1, so "a" is appended;
    // then q=2 ends the loop and "b" is the remainder.
    if (e < 0 || e == p) {
      ++q;
      continue;
    }
    AppendString(array, s + p, size_t(q - p));
    // A limit of -1, which no count reaches, means no limit.
    if (CountOf(array) == limit) return;
    p = e;
    q = p;
  }
  // The text after the last separator is always the final piece.
  AppendString(array, s + p, size_t(length - p));
}

}  // namespace

void JS_RegExp_Construct(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue undefined;
  RValue_SetUndefined(&undefined);
  const RValue* pattern = argc >= 1 ? &args[0] : &undefined;
  const RValue* flags = argc >= 2 ? &args[1] : &undefined;
  std::string source;
  std::string flag_text;
  // From an existing RegExp the flags must be undefined. Its source and flag members are read back
  // and compiled into a new pattern.
  if (IsRegExp(pattern)) {
    if (RValue_Kind(flags) != KIND_UNDEFINED) {
      JS_ThrowTypeError("flags is not undefined at RegExp construction");
      return;
    }
    ValueGuard text, converted;
    JS_Get(pattern->obj, &text.value, "source");
    if (JS_ToString(&converted.value, &text.value) == JS_STATUS_OK) source = TextOf(converted.value);
    if (BoolMember(pattern->obj, "global")) flag_text += 'g';
    if (BoolMember(pattern->obj, "ignoreCase")) flag_text += 'i';
    if (BoolMember(pattern->obj, "multiline")) flag_text += 'm';
  } else {
    // An undefined pattern leaves source empty, which compiles to a pattern matching the empty
    // text.
    if (RValue_Kind(pattern) != KIND_UNDEFINED) {
      ValueGuard text;
      const int status = JS_ToString(&text.value, pattern);
      if (status == JS_STATUS_UNWINDING) return;
      if (status != JS_STATUS_OK) {
        JS_ThrowTypeError("Could not convert pattern argument to a string in new RegExp");
        return;
      }
      source = TextOf(text.value);
    }
    if (RValue_Kind(flags) != KIND_UNDEFINED) {
      ValueGuard text;
      const int status = JS_ToString(&text.value, flags);
      if (status == JS_STATUS_UNWINDING) return;
      if (status != JS_STATUS_OK) {
        JS_ThrowTypeError("Could not convert flags argument to a string in new RegExp");
        return;
      }
      flag_text = TextOf(text.value);
    }
  }

  // Each flag may appear once. An unknown or repeated flag marks the text malformed and stops
  // reading: "gig" sets global and ignoreCase, then the second g marks it malformed.
  bool global = false, ignore_case = false, multiline = false, malformed = false;
  for (char c : flag_text) {
    bool* flag = c == 'g' ? &global : c == 'i' ? &ignore_case : c == 'm' ? &multiline : nullptr;
    if (flag == nullptr || *flag) {
      malformed = true;
      break;
    }
    *flag = true;
  }

  // Only i and m map to PCRE options. g changes only where Exec starts and whether match and
  // replace loop.
  int options = PCRE_JAVASCRIPT_COMPAT;
  if (ignore_case) options |= PCRE_CASELESS;
  if (multiline) options |= PCRE_MULTILINE;
  const char* error = nullptr;
  int error_offset = 0;
  pcre* code = pcre_compile(source.c_str(), options, &error, &error_offset, nullptr);
  if (code == nullptr) {
    // The compiler's message becomes the SyntaxError text, and result is left untouched.
    JS_ThrowSyntaxError(error != nullptr ? error : "NoMessage");
    return;
  }
  auto* compiled = new JSRegExpPattern();
  compiled->code = code;
  const char* study_error = nullptr;
  // PCRE_STUDY_EXTRA_NEEDED makes pcre_study return a block even when it learns nothing, so the
  // limits have somewhere to go.
  compiled->extra = pcre_study(code, PCRE_STUDY_EXTRA_NEEDED, &study_error);
  if (compiled->extra != nullptr) {
    compiled->extra->flags |= PCRE_EXTRA_MATCH_LIMIT | PCRE_EXTRA_MATCH_LIMIT_RECURSION;
    compiled->extra->match_limit = kMatchLimit;
    compiled->extra->match_limit_recursion = kRecursionLimit;
  }
  pcre_fullinfo(code, compiled->extra, PCRE_INFO_CAPTURECOUNT, &compiled->captures);
  // Any "\G" in the source marks the pattern for retry at each later offset in Search and
  // MatchFrom.
  compiled->retry = source.find("\\G") != std::string::npos;

  JS_NewPlainObject(&result);
  KKObjectBase* regexp = result.obj;
  regexp->class_name = "RegExp";
  regexp->prototype = g_JSRegExpPrototype;
  // The new object now references the prototype, so the collector is told of the write.
  if (g_JSRegExpPrototype != nullptr) GC_WriteBarrier(regexp, g_JSRegExpPrototype);
  // The compiled pattern is handed to the member with the owned flag and is not freed here.
  regexp->AddPtrMember(kPatternMember, compiled, RVALUE_FLAG_OWNED);
  regexp->AddStringMember("source", source.c_str(), 0);
  regexp->AddBoolMember("global", global, 0);
  regexp->AddBoolMember("ignoreCase", ignore_case, 0);
  regexp->AddBoolMember("multiline", multiline, 0);
  // Only lastIndex is added as writable. The other members get flags 0.
  regexp->AddRealMember("lastIndex", 0, JS_PROPERTY_WRITABLE);
  // The object is complete with the flags seen before the bad one.
  if (malformed) JS_ThrowSyntaxError("malformed flags in RegExp");
}

void JS_RegExp_Call(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                    RValue* args) {
  // Calling RegExp as a function builds a new object in every case, including for a RegExp
  // argument.
  JS_RegExp_Construct(result, self, other, argc, args);
}

void JS_RegExp_Exec(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  KKObjectBase* regexp = JS_SelfObject(self);
  // The pattern is checked before the subject, so the prototype raises its TypeError without
  // converting the argument.
  JSRegExpPattern* pattern = RequirePattern(regexp);
  if (pattern == nullptr) return;
  ValueGuard subject;
  RValue undefined;
  RValue_SetUndefined(&undefined);
  const int status = JS_ToString(&subject.value, argc >= 1 ? &args[0] : &undefined);
  if (status == JS_STATUS_UNWINDING) return;
  if (status != JS_STATUS_OK) {
    JS_ThrowTypeError("Could not convert pattern argument to a string in new RegExp");
    return;
  }
  // The match array, or null, is produced and lastIndex is updated by Exec.
  Exec(result, regexp, pattern, &subject.value);
}

void JS_RegExp_Test(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  KKObjectBase* regexp = JS_SelfObject(self);
  JSRegExpPattern* pattern = RequirePattern(regexp);
  if (pattern == nullptr) return;
  ValueGuard subject;
  RValue undefined;
  RValue_SetUndefined(&undefined);
  const int status = JS_ToString(&subject.value, argc >= 1 ? &args[0] : &undefined);
  if (status == JS_STATUS_UNWINDING) return;
  if (status != JS_STATUS_OK) {
    JS_ThrowTypeError("Could not convert pattern argument to a string in new RegExp");
    return;
  }
  const char* s = TextOf(subject.value);
  ValueGuard last;
  JS_Get(regexp, &last.value, "lastIndex");
  if (RValue_Kind(&last.value) == KIND_UNSET) RValue_SetReal(&last.value, 0);
  // Starts like Exec but never writes lastIndex, so repeated test calls on a global RegExp begin
  // at the same offset.
  const int start = BoolMember(regexp, "global") ? Arg_GetInt32(&last.value, 0) : 0;
  std::vector<int> vector = VectorFor(pattern);
  const int rc = Search(pattern, s, int(std::strlen(s)), start, &vector);
  if (rc < 0 && rc != PCRE_ERROR_NOMATCH) ReportExecError(rc, "unkown error\n");
  RValue_Free(&result);
  // True only for rc > 0. Errors and rc 0 give false.
  RValue_SetBool(&result, rc > 0);
}

void JS_RegExp_ToString(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
  KKObjectBase* regexp = JS_SelfObject(self);
  // Needs the RegExp class but no pattern. The prototype has no source member, so it prints "//".
  if (!JS_HasClass(regexp, "RegExp")) {
    JS_ThrowTypeError("NoMessage");
    return;
  }
  ValueGuard source, text;
  JS_Get(regexp, &source.value, "source");
  if (RValue_Kind(&source.value) == KIND_UNSET) RValue_SetString(&source.value, "");
  // A source that fails ToString leaves result unchanged.
  if (JS_ToString(&text.value, &source.value) != JS_STATUS_OK) return;
  // For example, source "a+b" with global and multiline set gives "/a+b/gm".
  std::string out = std::string("/") + TextOf(text.value) + "/";
  if (BoolMember(regexp, "global")) out += 'g';
  if (BoolMember(regexp, "ignoreCase")) out += 'i';
  if (BoolMember(regexp, "multiline")) out += 'm';
  RValue_SetString(&result, out.c_str());
}

// Matches into the caller's vector. It returns the byte end of the whole match and stores it as
// lastIndex, or returns -1 after resetting lastIndex to 0. Here rc 0 counts as a match, with
// match_count 0.
int32_t JS_RegExp_MatchFrom(KKObjectBase* regexp, const char* text, int32_t length,
                            int32_t* vector, int32_t vector_size, int32_t* match_count,
                            int32_t start) {
  JSRegExpPattern* pattern = PatternOf(regexp);
  // An out-of-range start skips straight to the reset.
  if (pattern != nullptr && start >= 0 && start <= length) {
    for (; start <= length; ++start) {
      const int rc =
          pcre_exec(pattern->code, pattern->extra, text, length, start, 0, vector, vector_size);
      if (rc >= 0) {
        PutNumber(regexp, "lastIndex", vector[1], true);
        *match_count = rc;
        return vector[1];
      }
      if (rc != PCRE_ERROR_NOMATCH) {
        ReportExecError(rc, "unkown error\n");
        break;
      }
      if (!pattern->retry) break;
    }
  }
  PutNumber(regexp, "lastIndex", 0, false);
  return -1;
}

void JS_String_Match(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  ValueGuard subject, made;
  if (!ThisText(self, &subject.value)) return;
  KKObjectBase* rx = PatternArgument(argc, args, &made);
  if (rx == nullptr) return;
  JSRegExpPattern* pattern = RequirePattern(rx);
  if (pattern == nullptr) return;
  // A non-global pattern behaves exactly like exec, including the lastIndex it leaves behind.
  if (!BoolMember(rx, "global")) {
    Exec(result, rx, pattern, &subject.value);
    return;
  }
  // In global mode, Exec runs repeatedly from lastIndex, starting at 0, and each round adds one
  // whole match.
  PutNumber(rx, "lastIndex", 0, false);
  JS_NewArrayObject(&result, nullptr, nullptr, 0);
  KKObjectBase* array = result.obj;
  int64_t previous = 0;
  for (;;) {
    ValueGuard r;
    Exec(r.value, rx, pattern, &subject.value);
    if (RValue_Kind(&r.value) != KIND_OBJECT) break;
    ValueGuard last;
    JS_Get(rx, &last.value, "lastIndex");
    const int64_t now = RValue_Kind(&last.value) == KIND_UNSET ? 0 : Arg_GetInt32(&last.value, 0);
    if (now == previous) {
      PutNumber(rx, "lastIndex", double(now + 1), false);
      previous = now + 1;
    } else {
      previous = now;
    }
    KKObjectBase* store = JS_Array_GetStore(r.value.obj);
    KKObjectBase* out = JS_Array_GetStore(array);
    // Only element 0, the whole match, is collected. Groups are dropped.
    if (JS_ArrayStore_Put(out, out->slot_count, &store->slots[0])) {
      out->slots[out->slot_count - 1].flags = JS_PROPERTY_DEFAULT;
    }
  }
  // No matches give null instead of an empty array.
  if (CountOf(array) == 0) {
    RValue_Free(&result);
    result.i64 = 0;
    result.flags = 0;
    result.kind = KIND_NULL;
  }
}

void JS_String_Search(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  ValueGuard subject, made;
  if (!ThisText(self, &subject.value)) return;
  RValue_Free(&result);
  // -1 is set before the pattern is obtained, so a failure to build one leaves -1 next to the
  // raised error.
  RValue_SetReal(&result, -1);
  KKObjectBase* rx = PatternArgument(argc, args, &made);
  if (rx == nullptr) return;
  JSRegExpPattern* pattern = RequirePattern(rx);
  if (pattern == nullptr) return;
  const char* s = TextOf(subject.value);
  std::vector<int> vector = VectorFor(pattern);
  // Always searches from byte 0 and neither reads nor writes lastIndex, whatever the global flag.
  // The result is a byte offset.
  const int rc = Search(pattern, s, int(std::strlen(s)), 0, &vector);
  if (rc < 0 && rc != PCRE_ERROR_NOMATCH) ReportExecError(rc, "unknown error\n");
  if (rc > 0) result.real = vector[0];
}

void JS_String_Replace(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  ValueGuard subject;
  if (!ThisText(self, &subject.value)) return;
  RValue undefined;
  RValue_SetUndefined(&undefined);
  // A RegExp first argument takes the pattern path. Any other value is converted to a text and
  // replaced once.
  if (argc >= 1 && IsRegExp(&args[0])) {
    JS_RegExp_Replace(result, args[0].obj, &subject.value, argc >= 2 ? &args[1] : &undefined);
    return;
  }
  ReplaceText(result, &subject.value, argc, args);
}

void JS_RegExp_Replace(RValue& result, KKObjectBase* regexp, const RValue* subject,
                       const RValue* replacement) {
  JSRegExpPattern* pattern = RequirePattern(regexp);
  if (pattern == nullptr) return;
  const bool global = BoolMember(regexp, "global");
  // Only a function object is called per match. Any other replacement is converted to a string up
  // front.
  const bool is_function =
      RValue_Kind(replacement) == KIND_OBJECT && JS_IsFunctionObject(replacement->obj);
  ValueGuard text;
  if (!is_function) {
    // Reports the kinds no callable test knows.
    JS_IsCallable(replacement);
    const int status = JS_ToString(&text.value, replacement);
    if (status == JS_STATUS_UNWINDING) return;
    if (status != JS_STATUS_OK) {
      JS_ThrowTypeError("NoMessage");
      return;
    }
  }
  const char* s = TextOf(*subject);
  const int32_t length = int32_t(std::strlen(s));
  std::vector<int> vector = VectorFor(pattern);
  std::vector<JSMatchRecord> matches;
  struct Release {
    ~Release() {
      for (JSMatchRecord& m : *records) {
        for (int32_t i = 0; i < m.count; ++i) MM_Free(m.entries[i].text);
        MM_Free(m.entries);
      }
    }
    std::vector<JSMatchRecord>* records;
  } release{&matches};
  // Global mode collects every match from 0. Each MatchFrom call moves lastIndex, and the final
  // failing call resets it to 0.
  if (global) {
    PutNumber(regexp, "lastIndex", 0, false);
    int32_t start = 0;
    while (start <= length) {
      int32_t count = 0;
      const int32_t end = JS_RegExp_MatchFrom(regexp, s, length, vector.data(),
                                              int32_t(vector.size()), &count, start);
      if (end < 0 || count <= 0) break;
      matches.push_back(RecordOf(s, vector, count));
      start = end == start ? end + 1 : end;
    }
  } else {
    // Non-global mode searches once from 0, ignoring lastIndex.
    int32_t count = 0;
    if (JS_RegExp_MatchFrom(regexp, s, length, vector.data(), int32_t(vector.size()), &count, 0) >=
            0 &&
        count > 0) {
      matches.push_back(RecordOf(s, vector, count));
    }
  }
  std::string out;
  // Without a match the result is a copy of the subject.
  if (matches.empty()) {
    out = s;
  } else {
    // The builder frees the records' texts and entries.
    std::vector<JSMatchRecord> handed;
    handed.swap(matches);
    // A replacement is mostly about the subject's length: one block for it
    // instead of a regrowth (fresh, cleared memory) at every doubling.
    out.reserve(size_t(length));
    // A string replacement passes the converted text, so the builder sees one string whether or
    // not the input was a string.
    JS_RegExp_BuildReplacement(&out, is_function, is_function ? replacement : &text.value, subject,
                               0, handed.data(), int32_t(handed.size()));
  }
  RValue_SetString(&result, out.c_str());
}

void JS_String_Split(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                     RValue* args) {
  ValueGuard subject;
  if (!ThisText(self, &subject.value)) return;
  JS_NewArrayObject(&result, self, other, 0);
  KKObjectBase* array = result.obj;
  // -1 means no limit. ToUint32 then int32_t turns 4294967295 into -1, the same as no limit.
  int64_t limit = -1;
  if (argc >= 2 && RValue_Kind(&args[1]) != KIND_UNDEFINED) {
    RValue n;
    RValue_SetReal(&n, 0);
    if (JS_ToUint32(&n, &args[1]) == JS_STATUS_UNWINDING) return;
    limit = int32_t(uint32_t(RValue_ToReal(&n)));
  }
  const char* s = TextOf(subject.value);
  // A missing or undefined separator gives one element holding the whole subject.
  if (argc < 1 || RValue_Kind(&args[0]) == KIND_UNDEFINED) {
    AppendString(array, s, std::strlen(s));
    return;
  }
  if (IsRegExp(&args[0])) {
    JS_RegExp_Split(result, args[0].obj, &subject.value, limit);
    return;
  }
  ValueGuard separator;
  const int status = JS_ToString(&separator.value, &args[0]);
  if (status == JS_STATUS_UNWINDING) return;
  if (status != JS_STATUS_OK) {
    JS_ThrowTypeError("NoMessage");
    return;
  }
  // Limit 0 returns the empty array only after the separator conversion, so that conversion's
  // errors still surface.
  if (limit == 0) return;
  SplitText(array, s, TextOf(separator.value), limit);
}

void JS_RegExp_Split(RValue& result, KKObjectBase* regexp, const RValue* subject, int64_t limit) {
  JSRegExpPattern* pattern = RequirePattern(regexp);
  if (pattern == nullptr) return;
  // Reuses result when it already holds an array, as String.split passes in. Otherwise a fresh
  // array is made.
  if (RValue_Kind(&result) != KIND_OBJECT || JS_Array_GetStore(result.obj) == nullptr) {
    JS_NewArrayObject(&result, nullptr, nullptr, 0);
  }
  KKObjectBase* array = result.obj;
  // Limit 0 leaves the array empty without searching.
  if (limit == 0) return;
  const char* s = TextOf(*subject);
  const int length = int(std::strlen(s));
  std::vector<int> vector = VectorFor(pattern);
  // An empty subject gives [""] unless the pattern matches the empty text.
  if (length == 0) {
    if (Search(pattern, s, 0, 0, &vector) < 1) AppendString(array, s, 0);
    return;
  }
  int p = 0;
  int q = 0;
  while (q < length) {
    const int rc = Search(pattern, s, length, q, &vector);
    // One unanchored search from q has tried every later start.
    if (rc < 1) break;
    const int e = vector[1];
    // A match ending at the piece start adds nothing. The search resumes one byte later.
    if (e == p) {
      ++q;
      continue;
    }
    // Appends the piece from p to the match start, clamped to empty if the match starts at or
    // before p.
    AppendString(array, s + p, size_t(vector[0] > p ? vector[0] - p : 0));
    if (CountOf(array) == limit) return;
    // Groups follow each piece, and unset groups add empty strings: splitting "a1b" by /(\d)/
    // gives "a", "1", "b".
    for (int n = 1; n < rc; ++n) {
      const int start = vector[size_t(2 * n)];
      const int end = vector[size_t(2 * n + 1)];
      AppendString(array, start >= 0 ? s + start : s, start >= 0 ? size_t(end - start) : 0);
      if (CountOf(array) == limit) return;
    }
    // The next piece and search both start at the match end.
    p = q = e;
  }
  AppendString(array, s + p, size_t(length - p));
}

void JS_InitRegExpPrototype() {
  RValue value;
  RValue_SetUndefined(&value);
  JS_NewPlainObject(&value);
  KKObjectBase* prototype = value.obj;
  // The prototype has the RegExp class but no pattern member, so exec and test called on it raise
  // the TypeError from RequirePattern.
  prototype->class_name = "RegExp";
  g_JSRegExpPrototype = prototype;
  struct Method {
    const char* name;
    BuiltinRoutine function;
    int32_t length;
  };
  // The third field sets the length that each native function is created with.
  static const Method kMethods[] = {{"toString", JS_RegExp_ToString, 0},
                                    {"exec", JS_RegExp_Exec, 1},
                                    {"test", JS_RegExp_Test, 1}};
  for (const Method& method : kMethods) {
    prototype->AddObjectMember(method.name,
                               JS_NewNativeFunction(method.function, method.length, false),
                               JS_PROPERTY_HIDDEN);
  }
  // One native function serves both roles: call runs JS_RegExp_Call and new runs
  // JS_RegExp_Construct.
  CScriptRef* constructor = JS_NewNativeFunction(JS_RegExp_Call, 2, false);
  ScriptRef_SetConstruct(constructor, JS_RegExp_Construct);
  prototype->AddObjectMember("constructor", constructor, 0);
  SetSlot0(constructor, prototype);
  // "RegExp" is added to the global object only when that object already exists.
  if (g_JSGlobalObject != nullptr) g_JSGlobalObject->AddObjectMember("RegExp", constructor, 0);
}
