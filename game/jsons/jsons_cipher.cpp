// The library's cipher text: RC4-enciphered bytes in standard Base64. The
// key schedule reads key bytes at 1-based, clamped positions (i mod L), so
// the first byte serves twice a cycle and the last never: stored files
// depend on it. With a built-in default key this is obfuscation, not
// protection; keys and deciphered texts are never logged.
#include <cmath>
#include <cstdint>

#include "game/jsons/jsons_functions.h"
#include "game/jsons/jsons_kit.h"
#include "game/jsons/jsons_work_buffer.h"
#include "runner/core/foundation/value_ops.h"
#include "runner/core/script/builtins_string.h"

namespace {

constexpr double kBufferFixed = 0;
constexpr double kBufferU8 = 1;
constexpr double kBufferString = 11;
constexpr double kSeekStart = 0;

RValue Number(double x) {
  RValue value;
  RValue_SetReal(&value, x);
  return value;
}

}  // namespace

// Runs RC4 in place over `length` bytes of `buffer` starting at byte `offset`, keyed by the bytes
// of `key`, and returns the buffer argument itself. XOR with the same keystream undoes itself, so
// Jsons_Encrypt and Jsons_Decrypt both call this with the same key and a start of 0.
RValue& Jsons_Rc4(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  CompiledCallScope scope("vsl_Script___jsons_rc4__", self, 8);
  RValue_Free(&result);
  const RValue* buffer = Jsons_Arg(argc, args, 0);
  const RValue* key = Jsons_Arg(argc, args, 1);
  const RValue* offset = Jsons_Arg(argc, args, 2);
  const RValue* length = Jsons_Arg(argc, args, 3);
  // The cipher's permutation state. It is local, so each call starts from a fresh key schedule.
  uint8_t s[256];
  scope.SetLine(9);
  Local key_length;
  // The key's length in bytes, not characters, because the schedule below reads it with
  // String_ByteAt.
  Jsons_Call(jsons_fn::string_byte_length, self, key_length.value, {key});
  scope.SetLine(10);
  for (int32_t x = 255; x >= 0; --x) s[x] = uint8_t(x);
  int32_t j = 0;
  // With l = 0, the mod below fails on the first pass, before `s` is touched.
  const int32_t l = RValue_ToInt32(&key_length.value);
  for (int32_t i = 0; i < 256; ++i) {
    scope.SetLine(15);
    // The script mod: a key of no bytes fails here, before any byte moves.
    Local step, position;
    RValue_SetReal(&step.value, i);
    // Position is i mod l. For a 3-byte key, i = 0, 1, 2, 3, 4 gives 0, 1, 2, 0, 1, and
    // String_ByteAt reads those positions as the header describes.
    RValue_Mod_VI(&position.value, &step.value, l);
    // j stays in 0-255. Each term is a byte, so the sum is at most 765 and never negative before
    // the % 256.
    j = (j + s[i] + int32_t(String_ByteAt(key, RValue_ToInt32(&position.value)))) % 256;
    scope.SetLine(16);
    const uint8_t swap = s[i];
    s[i] = s[j];
    s[j] = swap;
  }
  scope.SetLine(23);
  {
    const RValue start = Number(kSeekStart);
    Local ignored;
    // The writes below go to the buffer's current position, while the peeks address first + n
    // directly. Seeking to `offset` here makes each write land on the byte just peeked.
    Jsons_Call(jsons_fn::buffer_seek, self, ignored.value, {buffer, &start, offset});
  }
  // The count is truncated toward zero, so 3.7 enciphers 3 bytes; zero or a negative length skips
  // the loop.
  const double count = std::trunc(RValue_ToReal(length));
  const double first = RValue_ToReal(offset);
  int32_t i = 0;
  j = 0;
  for (double n = 0; n < count; n += 1) {
    scope.SetLine(25);
    // The stream's i starts at 1 for the first byte and j at 0, both reset after the key schedule.
    i = (i + 1) % 256;
    j = (j + s[i]) % 256;
    const uint8_t swap = s[i];
    s[i] = s[j];
    s[j] = swap;
    scope.SetLine(30);
    const RValue at = Number(first + n), type = Number(kBufferU8);
    Local byte, ignored;
    // Reads byte first + n as an unsigned 8-bit value, without using the buffer's position.
    Jsons_Call(jsons_fn::buffer_peek, self, byte.value, {buffer, &at, &type});
    scope.SetLine(31);
    const int64_t stream = s[(s[i] + s[j]) % 256];
    // The keystream byte XOR the data byte stays within 0-255, so it fits the u8 write.
    const RValue out = Number(double(stream ^ RValue_ToInt64(&byte.value)));
    Jsons_Call(jsons_fn::buffer_write, self, ignored.value, {buffer, &type, &out});
  }
  scope.SetLine(33);
  // The result is a copy of the buffer argument, not a new buffer.
  RValue_Copy(&result, buffer);
  return result;
}

// Writes the text into a fixed buffer one byte larger than its byte length and enciphers every
// byte written. It then Base64-encodes only the first `size` bytes, so the output covers exactly
// the text's bytes. For "abc": size 3, capacity 4, encode bytes 0-2.
RValue& Jsons_Encrypt(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                      RValue** args) {
  CompiledCallScope scope("vsl_Script___jsons_encrypt__", self, 5);
  RValue_Free(&result);
  const RValue* text = Jsons_Arg(argc, args, 0);
  Local size, capacity, key, tell, ignored;
  Jsons_Call(jsons_fn::string_byte_length, self, size.value, {text});
  scope.SetLine(6);
  JsonsWorkBuffer buffer(self);
  RValue_Add_VI(&capacity.value, &size.value, 1);
  {
    const RValue kind = Number(kBufferFixed), alignment = Number(1);
    Jsons_Call(jsons_fn::buffer_create, self, buffer.index,
               {&capacity.value, &kind, &alignment});
  }
  scope.SetLine(7);
  const RValue type = Number(kBufferString);
  Jsons_Call(jsons_fn::buffer_write, self, ignored.value, {&buffer.index, &type, text});
  scope.SetLine(8);
  // The key goes through string(), so a number or other value is keyed by its string form.
  Jsons_Call(jsons_fn::string, self, key.value, {Jsons_Arg(argc, args, 1)});
  // tell is the count of bytes the string write produced, and so the span the cipher must cover.
  Jsons_Call(jsons_fn::buffer_tell, self, tell.value, {&buffer.index});
  const RValue zero = Number(0);
  // Jsons_Rc4 takes mutable argument pointers, but it only reads the offset it is given.
  RValue* rc4_args[4] = {&buffer.index, &key.value, const_cast<RValue*>(&zero), &tell.value};
  Jsons_Rc4(self, other, ignored.value, 4, rc4_args);
  scope.SetLine(9);
  Jsons_Call(jsons_fn::buffer_base64_encode, self, result, {&buffer.index, &zero, &size.value});
  scope.SetLine(10);
  // Deleted after encoding; `result` already holds the Base64 text.
  buffer.Delete();
  scope.SetLine(11);
  return result;
}

// The inverse of Jsons_Encrypt: Base64 decoding gives a new buffer, RC4 with the same key restores
// its bytes, and the string is read back from the start.
RValue& Jsons_Decrypt(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                      RValue** args) {
  CompiledCallScope scope("vsl_Script___jsons_decrypt__", self, 5);
  RValue_Free(&result);
  JsonsWorkBuffer buffer(self);
  Jsons_Call(jsons_fn::buffer_base64_decode, self, buffer.index, {Jsons_Arg(argc, args, 0)});
  scope.SetLine(6);
  Local key, size, ignored;
  Jsons_Call(jsons_fn::string, self, key.value, {Jsons_Arg(argc, args, 1)});
  // Every decoded byte is deciphered, since the encoded text covers only the text's bytes.
  Jsons_Call(jsons_fn::buffer_get_size, self, size.value, {&buffer.index});
  const RValue zero = Number(0);
  RValue* rc4_args[4] = {&buffer.index, &key.value, const_cast<RValue*>(&zero), &size.value};
  Jsons_Rc4(self, other, ignored.value, 4, rc4_args);
  scope.SetLine(7);
  const RValue start = Number(kSeekStart), type = Number(kBufferString);
  // The cipher's writes left the position at the buffer's end, so the read must start again at 0.
  Jsons_Call(jsons_fn::buffer_seek, self, ignored.value, {&buffer.index, &start, &zero});
  scope.SetLine(8);
  Jsons_Call(jsons_fn::buffer_read, self, result, {&buffer.index, &type});
  scope.SetLine(9);
  // Deleted only after the read has copied the string into `result`.
  buffer.Delete();
  scope.SetLine(10);
  return result;
}
