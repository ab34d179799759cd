// The one cursor the ACRV and SEQN readers walk their records with. The
// data file is untrusted: every read is checked to lie inside the chunk
// (and so the image), every count against the bytes left, every text
// against the image; the first fault stops the reading and names itself.
#pragma once

#include <cstdint>

struct DataImage;

struct SequenceCursor {
  const DataImage* image = nullptr;
  uint64_t position = 0;
  uint64_t end = 0;  // reads stay below this
  const char* fault = nullptr;

  bool Failed() const { return fault != nullptr; }
  // False (the fault set) when the bytes do not lie before `end`.
  bool Need(uint64_t bytes, const char* what);
  // 0 (the fault set) when the read fails.
  int32_t I32(const char* what);
  uint32_t U32(const char* what);
  float F32(const char* what);
  uint8_t U8(const char* what);
  void Skip(uint64_t bytes, const char* what);
  // Up to the next multiple of 4 from the image's start.
  void Align4();
  // A count that is not negative and leaves at least `each` bytes per
  // entry; false (the fault set) otherwise.
  bool CountFits(int32_t count, uint64_t each, const char* what);
  // A copy of the text a string offset names (0: none, null); false (the
  // fault set) when the text does not end inside the image.
  bool CopyText(uint32_t offset, char** out, const char* what);
  // The text in place, or null for 0 or a text outside the image (the
  // fault set for the latter).
  const char* Text(uint32_t offset, const char* what);
};

// A cursor over [at, end) of the image; a fault when that is not inside it.
SequenceCursor SequenceCursor_At(const DataImage& image, uint64_t at, uint64_t end);
