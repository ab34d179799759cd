// The script view of sequence instances and of their evaluated track
// nodes: playback settings, the sequence they play, the layer element that
// plays them, and the nodes' values, colours and matrix.
#include <cstring>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/ds/ds_entry.h"
#include "runner/sequences/tracks/sequence.h"
#include "runner/sequences/tracks/sequence_evaluate.h"
#include "runner/sequences/tracks/sequence_manager.h"
#include "runner/sequences/tracks/sequence_script.h"
#include "runner/sequences/tracks/sequence_script_rows.h"
#include "runner/sequences/tracks/sequence_tracks.h"
#include "runner/sequences/tracks/track_eval_node.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/frame_state.h"
#include "runner/world/rooms/layer.h"
#include "runner/world/rooms/layer_manager.h"
#include "runner/world/rooms/room.h"

namespace sequence_script {
namespace {

// Every handler returns result untouched when these helpers give null.
CSequenceInstance* Inst(CInstance* self) {
  return Self<CSequenceInstance>(self, SEQUENCE_KIND_INSTANCE);
}
TrackEvalNode* Node(CInstance* self) { return Self<TrackEvalNode>(self, SEQUENCE_KIND_EVAL_NODE); }

// A list of nodes along `next`: count, element or the whole array.
void ReadNodeList(RValue& result, TrackEvalNode* head, int32_t index) {
  // The list is walked once to count, and an index read then walks that many links again. For
  // example, with three nodes, index 2 takes two steps from head, while index 3 fails IndexInRange
  // and leaves result as passed in.
  int32_t count = 0;
  for (TrackEvalNode* n = head; n != nullptr; n = n->next) ++count;
  if (index != WHOLE_VALUE_INDEX) {
    if (!IndexInRange(index, count)) return;
    while (index-- > 0) head = head->next;
    SetObjectOrMinusOne(result, head);
    return;
  }
  KKObjectBase* stack[16];
  // Up to 16 nodes go on the stack; longer lists use a heap array that is deleted after the result
  // is built.
  KKObjectBase** objects = count <= 16 ? stack : new KKObjectBase*[size_t(count)];
  int32_t i = 0;
  for (TrackEvalNode* n = head; n != nullptr; n = n->next) objects[i++] = n;
  SetObjectArray(result, objects, count);
  if (objects != stack) delete[] objects;
}

void SetRealArray(RValue& result, const double* values, int32_t count) {
  // Whatever result held is freed first. It is then replaced by a new array of count reals, with
  // flags cleared.
  RValue_Free(&result);
  RefDynamicArrayOfRValue* array = Array_New();
  array->items = static_cast<RValue*>(MM_Alloc(uint64_t(count) * sizeof(RValue)));
  array->length = count;
  for (int32_t i = 0; i < count; ++i) RValue_SetReal(&array->items[i], values[i]);
  result.arr = array;
  result.flags = 0;
  result.kind = KIND_ARRAY;
}

// ---- sequence instance rows ----

RValue& GetInstSequence(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  CSequenceInstance* s = Inst(self);
  if (s == nullptr || RefuseIndex(GetterIndex(argc, args))) return result;
  // When the index names no sequence, the raw index is given as a real instead of an object.
  CSequence* sequence = Sequence_Get(s->sequenceIndex);
  if (sequence != nullptr) {
    SetObjectOrMinusOne(result, sequence);
  } else {
    SetReal(result, s->sequenceIndex);
  }
  return result;
}
// Only the index changes: head, nodes and created instances stay.
RValue& SetInstSequence(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  CSequenceInstance* s = Inst(self);
  if (s == nullptr || RefuseIndex(SetterIndex(args))) return result;
  const RValue* v = args[0];
  CSequence* sequence = nullptr;
  // An object argument must be non-null and of sequence kind; any other argument is taken as a
  // sequence index and looked up. Each failure only writes a console line and leaves the index as
  // it was.
  if (RValue_Kind(v) == KIND_OBJECT) {
    if (v->obj == nullptr) {
      DebugOutputConsole->Output("sequence property - invalid sequence specified\n");
      return result;
    }
    if (v->obj->object_kind != SEQUENCE_KIND_SEQUENCE) {
      DebugOutputConsole->Output("sequence property - specified object is not a sequence\n");
      return result;
    }
    sequence = static_cast<CSequence*>(v->obj);
  } else {
    sequence = Sequence_Get(RValue_ToInt32(v));
    if (sequence == nullptr) {
      DebugOutputConsole->Output("sequence property - specified sequence does not exist\n");
      return result;
    }
  }
  // The index is taken from the sequence found, and GC_WriteBarrier records the instance's
  // reference to it.
  s->sequenceIndex = sequence->index;
  GC_WriteBarrier(s, sequence);
  DebugOutputConsole->Output("setting sequence ID %d!!!\n", RValue_ToInt32(v));
  return result;
}

// T is float or bool, and the value goes out as a real, so a paused instance reads 1.
template <typename T, T CSequenceInstance::*Field>
RValue& GetInstField(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  CSequenceInstance* s = Inst(self);
  if (s != nullptr && !RefuseIndex(GetterIndex(argc, args))) SetReal(result, double(s->*Field));
  return result;
}

// Kept in the sequence and stored as the last head too, so the jump
// crosses no keyframes.
RValue& SetHeadPosition(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  CSequenceInstance* s = Inst(self);
  if (s == nullptr || RefuseIndex(SetterIndex(args))) return result;
  float p = float(RValue_ToReal(args[0]));
  // The clamp keeps the head within 0 to length. NaN and negative values fail p > 0 and become 0;
  // with a length of 60, 75 becomes 60. When the index names no sequence, only the lower bound
  // applies.
  if (!(p > 0.0f)) p = 0.0f;
  CSequence* sequence = Sequence_Get(s->sequenceIndex);
  if (sequence != nullptr && !(p < sequence->length)) p = sequence->length;
  s->headPosition = s->lastHeadPosition = p;
  return result;
}
RValue& SetHeadDirection(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  CSequenceInstance* s = Inst(self);
  if (s == nullptr || RefuseIndex(SetterIndex(args))) return result;
  // Only the sign is kept: 0.5 gives 1 and -3 gives -1, while 0 or NaN leave the direction
  // unchanged.
  const double d = RValue_ToReal(args[0]);
  if (d > 0) s->headDirection = 1.0f;
  if (d < 0) s->headDirection = -1.0f;
  return result;
}
RValue& SetSpeedScale(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  CSequenceInstance* s = Inst(self);
  // The value is stored as given, with no clamp, so a negative scale is kept.
  if (s != nullptr && !RefuseIndex(SetterIndex(args))) s->speedScale = float(RValue_ToReal(args[0]));
  return result;
}
RValue& SetInstVolume(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  CSequenceInstance* s = Inst(self);
  if (s == nullptr || RefuseIndex(SetterIndex(args))) return result;
  const float v = float(RValue_ToReal(args[0]));
  // Negative values and NaN fail v > 0 and store 0; there is no upper bound.
  s->volume = v > 0.0f ? v : 0.0f;
  return result;
}
RValue& GetInstActiveTracks(CInstance* self, CInstance*, RValue& result, int32_t argc,
                            RValue** args) {
  CSequenceInstance* s = Inst(self);
  if (s != nullptr) ReadNodeList(result, s->firstActiveTrack, GetterIndex(argc, args));
  return result;
}

// A null element or one of another kind never matches, so an element id that now names something
// else is rejected.
bool PlaysInstance(CLayerElement* e, const CSequenceInstance* s) {
  return e != nullptr && e->kind == LAYER_ELEMENT_SEQUENCE &&
         static_cast<CLayerSequenceElement*>(e)->instance_index == s->index;
}

// The cached element id while it still names this instance's element in
// the current room, else the first such element found (and cached).
int32_t FindElementId(CSequenceInstance* s) {
  // With no current room, the cache is cleared and -1 is returned.
  CRoom* room = g_CurrentRoom;
  if (room == nullptr) {
    s->elementId = -1;
    return -1;
  }
  // The cached id is looked up again and checked with PlaysInstance, so an element that was
  // removed or repointed since is not returned.
  if (s->elementId != -1 &&
      PlaysInstance(LayerManager_GetElementById(room, s->elementId, nullptr), s)) {
    return s->elementId;
  }
  // The scan goes through layers in list order, and through each layer's elements in order. The
  // first match wins and is cached.
  for (CLayer* layer = room->layers.head; layer != nullptr; layer = layer->next) {
    for (CLayerElement* e = layer->elements.head; e != nullptr; e = e->next) {
      if (PlaysInstance(e, s)) {
        s->elementId = e->id;
        return e->id;
      }
    }
  }
  // When no element plays the instance, the result is -1 and the cache is cleared, so the next
  // read scans again.
  s->elementId = -1;
  return -1;
}
RValue& GetElementId(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  CSequenceInstance* s = Inst(self);
  if (s != nullptr && !RefuseIndex(GetterIndex(argc, args))) SetReal(result, FindElementId(s));
  return result;
}
RValue& GetAsyncLoad(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  // async_load and event_data read the globals g_AsyncLoad and g_EventData, which are the same for
  // every instance; the instance only has to resolve.
  if (Inst(self) != nullptr && !RefuseIndex(GetterIndex(argc, args))) SetReal(result, g_AsyncLoad);
  return result;
}
RValue& GetEventData(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  if (Inst(self) != nullptr && !RefuseIndex(GetterIndex(argc, args))) SetReal(result, g_EventData);
  return result;
}

// Rows with a null setter are read-only. The playback fields share one getter template over their
// member.
const NativeClassProperty kInstanceRows[] = {
    {"sequence", GetInstSequence, SetInstSequence},
    {"headPosition", GetInstField<float, &CSequenceInstance::headPosition>, SetHeadPosition},
    {"headDirection", GetInstField<float, &CSequenceInstance::headDirection>, SetHeadDirection},
    {"speedScale", GetInstField<float, &CSequenceInstance::speedScale>, SetSpeedScale},
    {"volume", GetInstField<float, &CSequenceInstance::volume>, SetInstVolume},
    {"paused", GetInstField<bool, &CSequenceInstance::paused>, nullptr},
    {"finished", GetInstField<bool, &CSequenceInstance::finished>, nullptr},
    {"activeTracks", GetInstActiveTracks, nullptr},
    {"elementID", GetElementId, nullptr},
    {"async_load", GetAsyncLoad, nullptr},
    {"event_data", GetEventData, nullptr},
};

// ---- evaluation node rows ----

void RebuildTransform(TrackEvalNode* n) {
  // The matrix is reset to identity first: i % 5 == 0 holds for 0, 5, 10 and 15, the diagonal of a
  // 4x4 matrix. TrackEvalNode_BuildMatrix then builds on that from the node's fields.
  for (int32_t i = 0; i < 16; ++i) n->matrix[i] = i % 5 == 0 ? 1.0f : 0.0f;
  TrackEvalNode_BuildMatrix(n);
}

template <float TrackEvalNode::*Field>
RValue& GetNodeReal(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  TrackEvalNode* n = Node(self);
  if (n != nullptr && !RefuseIndex(GetterIndex(argc, args))) SetReal(result, n->*Field);
  return result;
}
// The own-value bit is set when given; transform fields rebuild the matrix.
template <float TrackEvalNode::*Field, uint8_t kOwnBit, bool kTransform>
RValue& SetNodeReal(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  TrackEvalNode* n = Node(self);
  if (n == nullptr || RefuseIndex(SetterIndex(args))) return result;
  n->*Field = float(RValue_ToReal(args[0]));
  // With a bit of 0, the OR leaves ownValueFlags unchanged, so fields without an own bit mark
  // nothing.
  n->ownValueFlags |= kOwnBit;
  // kTransform is a template constant. Only the position, rotation, scale and origin rows pass
  // true and rebuild the matrix.
  if (kTransform) RebuildTransform(n);
  return result;
}

RValue& GetMatrix(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  TrackEvalNode* n = Node(self);
  if (n == nullptr) return result;
  const int32_t index = GetterIndex(argc, args);
  if (index != WHOLE_VALUE_INDEX) {
    // Indices 0 to 15 cover the 16 floats; any other index is reported, and result is left as
    // passed in.
    if (index < 0 || index > 15) {
      VM_ReportError("trying to access index %d from an array with 16 elements", index);
      return result;
    }
    SetReal(result, n->matrix[index]);
    return result;
  }
  double values[16];
  for (int32_t i = 0; i < 16; ++i) values[i] = n->matrix[i];
  SetRealArray(result, values, 16);
  return result;
}
// The position, scale and rotation value bits of the evaluation.
constexpr uint32_t kMatrixValueBits = 0x8c100;

RValue& SetMatrix(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  TrackEvalNode* n = Node(self);
  if (n == nullptr) return result;
  const int32_t index = SetterIndex(args);
  if (index != WHOLE_VALUE_INDEX) {
    if (index < 0 || index > 15) {
      VM_ReportError("Trying to access index %d from an array with 16 elements", index);
      return result;
    }
    // An element write stores the float and sets kMatrixValueBits but does not rebuild from the
    // node's fields, so the matrix keeps the written value.
    n->matrix[index] = float(RValue_ToReal(args[0]));
    n->valueFlags |= kMatrixValueBits;
    return result;
  }
  RefDynamicArrayOfRValue* array = ArrayOf(args[0]);
  // A whole write needs an array of exactly 16 items. A non-array, an array without items, or any
  // other length is reported, and nothing changes.
  if (array == nullptr || array->items == nullptr || array->GetLength() != 16) {
    VM_ReportError("Invalid array passed to matrix property");
    return result;
  }
  float values[16];
  // All 16 values are converted into a local array first and then copied in one step.
  for (int32_t i = 0; i < 16; ++i) values[i] = float(RValue_ToReal(array->GetItem(i)));
  std::memcpy(n->matrix, values, sizeof values);
  n->valueFlags |= kMatrixValueBits;
  return result;
}

// Components are kept red, green, blue, alpha; arrays show alpha first.
template <float (TrackEvalNode::*Field)[4]>
RValue& GetNodeColour(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  TrackEvalNode* n = Node(self);
  if (n == nullptr) return result;
  // A single index reads in storage order, so index 0 is red, while the whole-array read puts
  // alpha first. For example, a stored {1, 0.5, 0, 0.25} reads as [0.25, 1, 0.5, 0].
  const float* c = n->*Field;
  const int32_t index = GetterIndex(argc, args);
  if (index != WHOLE_VALUE_INDEX) {
    if (index < 0 || index > 3) {
      VM_ReportError("trying to access index %d from an array with 4 elements", index);
      return result;
    }
    SetReal(result, c[index]);
    return result;
  }
  const double argb[4] = {c[3], c[0], c[1], c[2]};
  SetRealArray(result, argb, 4);
  return result;
}
template <float (TrackEvalNode::*Field)[4], uint32_t kValueBits>
RValue& SetNodeColour(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  TrackEvalNode* n = Node(self);
  if (n == nullptr) return result;
  float* c = n->*Field;
  const int32_t index = SetterIndex(args);
  if (index != WHOLE_VALUE_INDEX) {
    if (index < 0 || index > 3) {
      VM_ReportError("Trying to access index %d from an array with 4 elements", index);
      return result;
    }
    // An element write sets only that component, in red, green, blue, alpha order, and leaves
    // valueFlags unchanged.
    c[index] = float(RValue_ToReal(args[0]));
    return result;
  }
  float rgba[4];
  // An array must hold exactly 4 entries, in alpha, red, green, blue order. The error text is
  // chosen by kValueBits, where 0x200 marks the colorAdd rows.
  if (RValue_Kind(args[0]) == KIND_ARRAY) {
    RefDynamicArrayOfRValue* array = args[0]->arr;
    if (array == nullptr || array->items == nullptr || array->GetLength() != 4) {
      VM_ReportError(kValueBits == 0x200 ? "Invalid array passed to colorAdd property"
                                         : "Invalid array passed to colorMultiply property");
      return result;
    }
    rgba[0] = float(RValue_ToReal(array->GetItem(1)));
    rgba[1] = float(RValue_ToReal(array->GetItem(2)));
    rgba[2] = float(RValue_ToReal(array->GetItem(3)));
    rgba[3] = float(RValue_ToReal(array->GetItem(0)));
  } else {
    // Any other value is read as a packed integer, from the lowest byte as red up to the highest
    // byte as alpha, with each byte divided by 255. For example, 0x80FF0000 gives red 0, green 0,
    // blue 1 and alpha 128/255, about 0.502.
    const uint32_t packed = uint32_t(RValue_ToInt32(args[0]));
    for (int32_t i = 0; i < 4; ++i) rgba[i] = float((packed >> (8 * i)) & 0xFF) / 255.0f;
  }
  std::memcpy(c, rgba, sizeof rgba);
  n->valueFlags |= kValueBits;
  return result;
}

// A node without a track reads as TRACK_TYPE_NONE and so gets the fallback value of every
// kind-dependent row.
int32_t NodeTrackType(const TrackEvalNode* n) {
  return n->track != nullptr ? n->track->trackType : TRACK_TYPE_NONE;
}

// The kind-dependent results: the value for a node of that track kind, the
// fallback for any other.
template <int32_t kType, int32_t kFallback>
RValue& GetNodeResult(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  TrackEvalNode* n = Node(self);
  if (n == nullptr || RefuseIndex(GetterIndex(argc, args))) return result;
  // The fallback is a template constant: -1 for spriteIndex and sequenceID, and -4 for instanceID.
  if (NodeTrackType(n) != kType) {
    SetReal(result, kFallback);
    return result;
  }
  // kType is fixed per instantiation, so only one case ever runs for each row.
  switch (kType) {
    case TRACK_TYPE_GRAPHIC: SetReal(result, n->result.spriteIndex); break;
    case TRACK_TYPE_INSTANCE: SetReal(result, n->result.instanceId); break;
    case TRACK_TYPE_SEQUENCE: SetReal(result, n->result.nested.index); break;
    default: break;
  }
  return result;
}
template <bool kVoice>
RValue& GetNodeAudio(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  TrackEvalNode* n = Node(self);
  if (n == nullptr || RefuseIndex(GetterIndex(argc, args))) return result;
  // Non-audio nodes read -1 for both rows. For audio nodes, kVoice picks voice for soundIndex and
  // the emitter index otherwise.
  if (NodeTrackType(n) != TRACK_TYPE_AUDIO) {
    SetReal(result, -1);
  } else {
    SetReal(result, kVoice ? n->result.audio.voice : n->result.audio.emitterIndex);
  }
  return result;
}
RValue& GetNodeSequence(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  TrackEvalNode* n = Node(self);
  if (n == nullptr || RefuseIndex(GetterIndex(argc, args))) return result;
  // Only a sequence-track node gives its nested sequence; any other node passes null.
  SetObjectOrMinusOne(result,
                      NodeTrackType(n) == TRACK_TYPE_SEQUENCE ? n->result.nested.sequence : nullptr);
  return result;
}
RValue& GetNodeTrack(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  TrackEvalNode* n = Node(self);
  // track and parent may each be null and are passed to SetObjectOrMinusOne as they are.
  if (n != nullptr && !RefuseIndex(GetterIndex(argc, args))) SetObjectOrMinusOne(result, n->track);
  return result;
}
RValue& GetNodeParent(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  TrackEvalNode* n = Node(self);
  if (n != nullptr && !RefuseIndex(GetterIndex(argc, args))) SetObjectOrMinusOne(result, n->parent);
  return result;
}
RValue& GetNodeChildren(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  TrackEvalNode* n = Node(self);
  // The children are read from firstChild, along the same next links that the instance's
  // activeTracks uses.
  if (n != nullptr) ReadNodeList(result, n->firstChild, GetterIndex(argc, args));
  return result;
}

// BIT is the row's ownValueFlags bit, and TRANSFORM says whether its write rebuilds the matrix.
#define NODE_ROW(NAME, FIELD, BIT, TRANSFORM) \
  {NAME, GetNodeReal<&TrackEvalNode::FIELD>, SetNodeReal<&TrackEvalNode::FIELD, BIT, TRANSFORM>}

// Both colour spellings share the same handlers, and activeTracks here lists the node's children.
// Rows with a null setter are read-only.
const NativeClassProperty kEvalNodeRows[] = {
    NODE_ROW("posx", posx, 0, true),
    NODE_ROW("posy", posy, 0, true),
    NODE_ROW("rotation", rotation, 0, true),
    NODE_ROW("scalex", scalex, 0, true),
    NODE_ROW("scaley", scaley, 0, true),
    NODE_ROW("xorigin", xorigin, 0x01, true),
    NODE_ROW("yorigin", yorigin, 0x02, true),
    NODE_ROW("gain", gain, 0, false),
    NODE_ROW("pitch", pitch, 0, false),
    NODE_ROW("falloff", falloff, 0, false),
    NODE_ROW("width", width, 0x10, false),
    NODE_ROW("height", height, 0x20, false),
    NODE_ROW("imageindex", imageindex, 0x08, false),
    NODE_ROW("imagespeed", imagespeed, 0x04, false),
    {"matrix", GetMatrix, SetMatrix},
    {"colormultiply", GetNodeColour<&TrackEvalNode::colourMultiply>,
     SetNodeColour<&TrackEvalNode::colourMultiply, 0x100400>},
    {"colourmultiply", GetNodeColour<&TrackEvalNode::colourMultiply>,
     SetNodeColour<&TrackEvalNode::colourMultiply, 0x100400>},
    {"coloradd", GetNodeColour<&TrackEvalNode::colourAdd>,
     SetNodeColour<&TrackEvalNode::colourAdd, 0x200>},
    {"colouradd", GetNodeColour<&TrackEvalNode::colourAdd>,
     SetNodeColour<&TrackEvalNode::colourAdd, 0x200>},
    {"spriteIndex", GetNodeResult<TRACK_TYPE_GRAPHIC, -1>, nullptr},
    {"emitterIndex", GetNodeAudio<false>, nullptr},
    {"soundIndex", GetNodeAudio<true>, nullptr},
    {"instanceID", GetNodeResult<TRACK_TYPE_INSTANCE, -4>, nullptr},
    {"sequenceID", GetNodeResult<TRACK_TYPE_SEQUENCE, -1>, nullptr},
    {"sequence", GetNodeSequence, nullptr},
    {"track", GetNodeTrack, nullptr},
    {"parent", GetNodeParent, nullptr},
    {"activeTracks", GetNodeChildren, nullptr},
};
#undef NODE_ROW

}  // namespace

// Unlike CurveRows, these take no class value; each always gives its one table.
ClassRows InstanceRows() { return Rows(kInstanceRows); }
ClassRows EvalNodeRows() { return Rows(kEvalNodeRows); }

}  // namespace sequence_script
