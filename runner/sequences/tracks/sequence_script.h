// The script view of the sequence system's objects: each class binds its
// objects to one shared prototype whose members are native property
// accessors (one row per property: name, getter, setter), made by the
// first object of the class and rooted for the rest of the run.
#pragma once

#include <cstdint>

class IKeyframeStore;
class KKObjectBase;

enum SequenceScriptClass : int32_t {
  SEQUENCE_SCRIPT_SEQUENCE,
  SEQUENCE_SCRIPT_TRACK,
  SEQUENCE_SCRIPT_REAL_TRACK,
  SEQUENCE_SCRIPT_COLOUR_TRACK,
  SEQUENCE_SCRIPT_CLIP_MASK_TRACK,
  SEQUENCE_SCRIPT_KEYFRAME,
  SEQUENCE_SCRIPT_KEY,
  SEQUENCE_SCRIPT_AUDIO_KEY,
  SEQUENCE_SCRIPT_BOOL_KEY,
  SEQUENCE_SCRIPT_COLOUR_KEY,
  SEQUENCE_SCRIPT_GRAPHIC_KEY,
  SEQUENCE_SCRIPT_INSTANCE_KEY,
  SEQUENCE_SCRIPT_MESSAGE_EVENT_KEY,
  SEQUENCE_SCRIPT_REAL_KEY,
  SEQUENCE_SCRIPT_SEQUENCE_KEY,
  SEQUENCE_SCRIPT_SPRITE_FRAMES_KEY,
  SEQUENCE_SCRIPT_STRING_KEY,
  SEQUENCE_SCRIPT_INSTANCE,
  SEQUENCE_SCRIPT_EVAL_NODE,
  SEQUENCE_SCRIPT_CURVE,
  SEQUENCE_SCRIPT_CHANNEL,
  SEQUENCE_SCRIPT_POINT,
  SEQUENCE_SCRIPT_CLASS_COUNT,
};

// Class name and the class's prototype (made on first use); a second call
// re-points both.
void SequenceScript_Bind(KKObjectBase* object, SequenceScriptClass script_class);
// A keyframe store: a plain struct of class "SequenceKeyframeStore" with an
// own "keyframes" accessor aimed at the store itself.
void SequenceScript_BindStore(IKeyframeStore* store);
// The class's prototype, or null before its first object.
KKObjectBase* SequenceScript_Prototype(SequenceScriptClass script_class);
// The prototype slots join the collector's permanent objects (emptied at
// its shutdown).
void SequenceScript_InstallPrototypes();
// Every slot emptied (tests, once the collector's container is gone).
void SequenceScript_ResetPrototypes();
