// The platform family's text builtins: opening URLs, MD5 and SHA-1 of
// strings and files, Base64.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runner/base/base64.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/services/builtins_platform.h"
#include "runner/services/digests.h"
#include "runner/services/url_open.h"

namespace {

// Answers 0 unless exactly one string argument arrives; otherwise the result is the number
// Platform_UrlOpen gives for that string.
void UrlOpen(RValue& result, int32_t argc, RValue* args) {
  // Set before the checks, so both error returns leave 0 as the result.
  RValue_SetReal(&result, 0);
  if (argc != 1) {
    VM_ReportError("Illegal argument count");
    return;
  }
  if (RValue_Kind(&args[0]) != KIND_STRING) {
    VM_ReportError("Illegal argument type");
    return;
  }
  RValue_SetReal(&result, Platform_UrlOpen(Arg_GetString(args, 0)));
}

// The one-argument name: the argument count is passed on unchanged, so any count other than 1 is
// reported.
void F_UrlOpen(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  UrlOpen(result, argc, args);
}

// The longer forms open their first argument; the rest is not read.
void F_UrlOpenLonger(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Any count above 0 is passed on as 1, so only the first argument's type is checked; with no
  // arguments UrlOpen reports the count.
  UrlOpen(result, argc > 0 ? 1 : 0, args);
}

// Always answers "localhost", whatever the arguments.
void F_UrlGetDomain(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetString(&result, "localhost");
}

// With units false it hashes the UTF-8 bytes up to the terminator; with units true it hashes the
// little-endian units from Digest_Units. Example: "A" hashes the one byte 0x41 in the first case
// and 0x41 0x00 in the second.
void StringDigest(RValue& result, RValue* args, DigestKind kind, bool units) {
  const char* text = Arg_GetString(args, 0);
  if (units) {
    const std::string bytes = Digest_Units(text);
    RValue_SetString(&result, Digest_Hex(kind, bytes.data(), uint32_t(bytes.size())).c_str());
  } else {
    RValue_SetString(&result, Digest_Hex(kind, text, uint32_t(std::strlen(text))).c_str());
  }
}

// When Digest_File finds no file or cannot read it, the result gets a null text in place of hex.
void FileDigest(RValue& result, RValue* args, DigestKind kind) {
  std::string hex;
  RValue_SetString(&result, Digest_File(kind, Arg_GetString(args, 0), &hex) ? hex.c_str()
                                                                               : nullptr);
}

void F_Md5StringUtf8(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  StringDigest(result, args, DigestKind::kMD5, false);
}

void F_Md5StringUnicode(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  StringDigest(result, args, DigestKind::kMD5, true);
}

void F_Md5File(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  FileDigest(result, args, DigestKind::kMD5);
}

void F_Sha1StringUtf8(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  StringDigest(result, args, DigestKind::kSHA1, false);
}

void F_Sha1StringUnicode(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  StringDigest(result, args, DigestKind::kSHA1, true);
}

void F_Sha1File(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  FileDigest(result, args, DigestKind::kSHA1);
}

void F_Base64Encode(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* text = Arg_GetString(args, 0);
  const size_t count = std::strlen(text);
  // Four characters for each started group of three bytes, plus one: 5 bytes give (5 + 2) / 3 * 4
  // + 1 = 9, and an empty text gives 1. The vector is zero-filled, so its last byte is a
  // terminator.
  std::vector<char> encoded((count + 2) / 3 * 4 + 1);
  Base64_Encode(text, int32_t(count), encoded.data());
  RValue_SetString(&result, encoded.data());
}

void F_Base64Decode(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* text = Arg_GetString(args, 0);
  // Room for the bytes and the terminator the decoder writes after them.
  std::vector<char> decoded(size_t(Base64_DecodedSize(text)) + 1);
  Base64_Decode(text, int32_t(decoded.size()), decoded.data(), true);
  RValue_SetString(&result, decoded.data());
}

// Each Vael_ name maps to the same handler as its url_ name. The _ext and _full names carry counts
// 2 and 3 but share F_UrlOpenLonger, which reads only the first argument.
constexpr BuiltinRow kRows[] = {
    {"url_open", F_UrlOpen, 1},
    {"Vael_OpenURL", F_UrlOpen, 1},
    {"url_open_ext", F_UrlOpenLonger, 2},
    {"Vael_OpenURL_ext", F_UrlOpenLonger, 2},
    {"url_open_full", F_UrlOpenLonger, 3},
    {"Vael_OpenURL_full", F_UrlOpenLonger, 3},
    {"url_get_domain", F_UrlGetDomain, 1},
    {"md5_string_utf8", F_Md5StringUtf8, 1},
    {"md5_string_unicode", F_Md5StringUnicode, 1},
    {"md5_file", F_Md5File, 1},
    {"sha1_string_utf8", F_Sha1StringUtf8, 1},
    {"sha1_string_unicode", F_Sha1StringUnicode, 1},
    {"sha1_file", F_Sha1File, 1},
    {"base64_encode", F_Base64Encode, 1},
    {"base64_decode", F_Base64Decode, 1},
};

}  // namespace

// Registers every row of kRows in one call.
void Platform_RegisterTextFunctions() { BuiltinRows_Register(kRows); }
