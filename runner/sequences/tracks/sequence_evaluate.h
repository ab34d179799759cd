// Track evaluation: walking a sequence's track tree at a head position into
// a tree of TrackEvalNodes (parameters, local and world matrices,
// inheritance, nested sequences), and handing graphic, audio and instance
// tracks to their evaluators. Every push on the evaluation path is popped
// on the way out, also when a script exception unwinds through it.
#pragma once

#include <cstdint>

class CSequence;
class CSequenceBaseTrack;
class CSequenceInstance;
class CSequenceParameterTrack;
class KKObjectBase;
class TrackEvalNode;
struct CLayerSequenceElement;
struct Matrix;

// Pushes the object on the evaluation path; pops it when it goes out of
// scope.
class EvalPathEntry {
 public:
  explicit EvalPathEntry(KKObjectBase* object);
  ~EvalPathEntry();
  EvalPathEntry(const EvalPathEntry&) = delete;
  EvalPathEntry& operator=(const EvalPathEntry&) = delete;
};

// The sequence is on the evaluation path already: entering it again would
// not end.
bool Sequence_IsOnEvalPath(const CSequence* sequence);

// One level of evaluation: where its nodes are kept and what it hangs
// under.
struct SequenceEvalLevel {
  CLayerSequenceElement* element;
  CSequence* sequence;
  CSequenceInstance* instance;
  TrackEvalNode** slot;   // the instance's firstActiveTrack or a node's firstChild
  KKObjectBase* parent;   // the parent node, or the instance at the top
  CSequenceBaseTrack* parentTrack;
};

// Evaluates the tracks from `first` on (and their sub-tracks) at the head;
// `matrix` (the running matrix) is read and left as it was. The slot after
// the last node of this level.
TrackEvalNode** Sequence_Evaluate(const SequenceEvalLevel& level, Matrix* matrix, CSequenceBaseTrack* first,
                       float head, float previous_head, float direction, bool force);

// The node kept at *slot (the slot then names its `next`), or a new node
// linked in there.
TrackEvalNode* TrackEvalNode_Get(KKObjectBase* parent, TrackEvalNode*** slot);
// matrix := matrix x (origin x scale x rotation x translation).
void TrackEvalNode_BuildMatrix(TrackEvalNode* node);
// Whether a script or a parameter track gave the node that value itself.
bool TrackEvalNode_HasOwnValue(const TrackEvalNode* node, int32_t kind);

void Sequence_ApplyParameterTracks(CSequenceBaseTrack* track, float head, float length,
                                   TrackEvalNode* node, uint32_t mask);
// Follows the track's links, then evaluates channel `channel` of the last
// track: a real for real tracks, a packed colour (as its bits) for colour
// tracks. False when it yields nothing.
bool Sequence_EvaluateParameterTrack(CSequenceBaseTrack* track, int32_t channel, float head,
                                     float length, float* real, uint32_t* colour);

// The level is the sequence track's own (its parent track is the track,
// its slot the node's next child slot). Pass 0 adds the live nested
// sequence's origin to the node's; pass 1 evaluates the nested sequence
// under the node and gives the slot after its nodes.
TrackEvalNode** Sequence_EvaluateSequenceTrack(const SequenceEvalLevel& level, Matrix* matrix,
                                               TrackEvalNode* node, float head,
                                               float previous_head, float direction,
                                               int32_t pass, bool force);

// A packed colour (red in the low byte) as four floats in 0..1.
void Colour_Unpack(uint32_t colour, float out[4]);
