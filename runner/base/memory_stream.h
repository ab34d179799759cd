// A growable byte buffer with one read/write position, little-endian values,
// count-prefixed strings, hexadecimal text form and zlib inflation.
#pragma once

#include <cstdint>

// Every operation keeps 0 <= position <= size, so nothing reads or writes
// outside data[0 .. size - 1].
struct MemoryStream {
  bool data_not_owned = false;  // data belongs to someone else: never freed or reallocated here
  int64_t size = 0;
  int64_t position = 0;
  uint8_t* data = nullptr;

  MemoryStream() = default;
  ~MemoryStream() { Free(); }
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;

  // An owned, zero-filled block of n bytes (none for n <= 0), position 0.
  void Init(int64_t n);
  // Releases an owned block (size and position back to 0); a viewed one is
  // left as it is.
  void Free();
  int32_t GetSize() const;
  int32_t GetPosition() const;

  // Copies at most n bytes from the position; returns how many.
  int64_t Read(void* destination, int64_t n);
  // A value needing more bytes than remain reads as 0 and leaves the
  // position at the end.
  int32_t ReadInt32();
  int64_t ReadInt64();
  double ReadDouble();
  // New zero-terminated text, or null for a count of 0 or below. A count
  // larger than the bytes left reads what is left.
  void ReadString(char** text);
  // Origin 0: start, 1: position, 2: size. The result is clamped to 0..size.
  int64_t Seek(int64_t offset, int origin);

  // Grows to max(2 * size, position + n) when needed; returns n, or 0 when
  // nothing was written (n <= 0, null bytes, growth failed).
  int64_t Write(const void* bytes, int64_t n);
  void WriteInt32(int32_t value);
  void WriteInt64(int64_t value);
  void WriteDouble(double value);
  // The int32 byte count, then the bytes; null writes as empty.
  void WriteString(const char* text);

  // New upper-case hexadecimal text of the bytes before the position, or null
  // when there are none.
  void ToHex(char** text) const;
  // Replaces the content with the leading run of hexadecimal digit pairs.
  void FromHex(const char* text);

  // Inflates the zlib data from the position to the end, appending to output;
  // stops once output holds `limit` bytes (a stream of a few kilobytes can
  // inflate to gigabytes, so readers that know what they need say so).
  // Returns 0, or a negative zlib code.
  int Inflate(MemoryStream* output, int64_t limit = INT64_MAX);

 private:
  bool ReadFixed(uint8_t* bytes, int width);
};

// Inflates the block at the source's position: an int32 count and that many
// compressed bytes, or with a count of 0 all of the source's data. Returns a
// new stream at position 0 whose size is the inflated length, or null on
// failure. At most `limit` bytes are inflated.
MemoryStream* ZDecompressStream(MemoryStream* source, int64_t limit = INT64_MAX);
