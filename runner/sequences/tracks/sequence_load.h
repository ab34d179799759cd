// Reading sequences from the game data: the SEQN chunk, one sequence
// record (also a sprite's embedded sequence), one track record with its
// tags, owned curves, sub-tracks and key block, and the binding of event
// names to functions once all code is loaded. The data file is untrusted:
// every count, offset and text is checked against the chunk and the image,
// and a malformed chunk is refused with a load error that names it.
#pragma once

#include <cstdint>

class CSequence;
class CSequenceBaseTrack;
struct DataImage;
struct SequenceCursor;

bool Sequence_Load(const DataImage& image, uint64_t body, uint64_t length);
// Fills the sequence from the record at `record` (reads stay below `end`);
// null when it was read whole, else what was wrong. A null sequence or a
// record offset of 0 does nothing.
const char* Sequence_LoadOne(CSequence* sequence, const DataImage& image, uint64_t record,
                             uint64_t end);
// One track record at the cursor (moved past it), sub-tracks included;
// null, the cursor's fault set, for a malformed one.
// A sprite's embedded sequence: a new sequence outside the sequence table
// read from the record at `record` (reads stay inside the image), and its
// origin. Null, *fault saying why, for a malformed record.
CSequence* Sequence_LoadEmbedded(const DataImage& image, uint64_t record, float* x_origin,
                                 float* y_origin, const char** fault);
CSequenceBaseTrack* SequenceTrack_Load(SequenceCursor* cursor);
// Event members and moment functions bound by name; always true.
bool Sequence_Prepare();
