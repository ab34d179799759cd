// What the layers below the sequences ask of them: the sprite loader reads
// a sprite's embedded sequence, and the asset look-ups find sequences and
// animation curves. Sequences_InstallServices fills the table; without the
// sequences a sprite gets no sequence of its own and no sequence or curve
// has a name.
#pragma once

#include <cstdint>

class KKObjectBase;
struct DataImage;

struct SequenceServices {
  // A new sequence, in no table, read from the sequence record at `record`,
  // and its origin. Null when refused (*fault says why) or when no sequence
  // reader is installed (*fault stays null).
  KKObjectBase* (*load_embedded)(const DataImage& image, uint64_t record, float* x_origin,
                                 float* y_origin, const char** fault);
  // The asset look-ups of sequences: the index of the first sequence of
  // that name (-1 for none); the name of the sequence at an index (null
  // for none).
  int32_t (*find_sequence)(const char* name);
  const char* (*sequence_name)(int32_t index);
  // The asset look-ups of animation curves: the index of the curve of that
  // name (-1 for none); the name of the curve at an index (null for none).
  int32_t (*find_curve)(const char* name);
  const char* (*curve_name)(int32_t index);
};
extern SequenceServices g_SequenceServices;

// Back to a world without sequences.
void SequenceServices_Reset();
