// Sequences_InstallServices and the sequence system's reset.
#include "runner/sequences/tracks/sequences_install.h"

#include "runner/data/chunk_handlers.h"
#include "runner/data/sequence_services.h"
#include "runner/io/request_pump.h"
#include "runner/sequences/skeletons/skeleton_sprite.h"
#include "runner/sequences/tracks/anim_curve.h"
#include "runner/sequences/tracks/layer_sprite_sequence.h"
#include "runner/sequences/tracks/pending_events.h"
#include "runner/sequences/tracks/sequence.h"
#include "runner/sequences/tracks/sequence_audio.h"
#include "runner/sequences/tracks/sequence_base.h"
#include "runner/sequences/tracks/sequence_eval_stack.h"
#include "runner/sequences/tracks/sequence_load.h"
#include "runner/sequences/tracks/sequence_manager.h"
#include "runner/sequences/tracks/sequence_object_map.h"
#include "runner/sequences/tracks/sequence_playback.h"
#include "runner/sequences/tracks/sequence_script.h"
#include "runner/sequences/tracks/sprite_sequence_image.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/event_stages.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/instances/sequence_image_services.h"
#include "runner/world/rooms/frame_stages.h"
#include "runner/world/rooms/layer.h"
#include "runner/world/rooms/layer_services.h"

namespace {

// Forwards every argument unchanged to Sequence_LoadEmbedded; it fills the load_embedded slot of
// the sequence services table.
KKObjectBase* LoadEmbedded(const DataImage& image, uint64_t record, float* x_origin,
                           float* y_origin, const char** fault) {
  return Sequence_LoadEmbedded(image, record, x_origin, y_origin, fault);
}

// Fills a new sequence instance from the layer element: its sequence index, speed scale and
// element id, and its head position, written to both the current and the last head so the two
// start equal. Returns the new instance's index.
int32_t CreateSequenceInstance(const CLayerSequenceElement* element) {
  CSequenceInstance* instance = SequenceManager::CreateInstance();
  // When the manager creates no instance, -1 is returned and the element's fields are left unread.
  if (instance == nullptr) return -1;
  instance->sequenceIndex = element->sequence_index;
  instance->headPosition = instance->lastHeadPosition = element->head_position;
  instance->speedScale = element->speed_scale;
  instance->elementId = element->id;
  return instance->index;
}

// The instance is looked up by index on each call, so the layer keeps only the integer index that
// CreateSequenceInstance returned.
void LifecycleEvent(int32_t index, int32_t event) {
  Sequence_DispatchLifecycleEvent(SequenceInstance_Get(index), event, 0);
}

// Resolves the index to its instance and then removes that instance.
void RemoveSequenceInstance(int32_t index) { SequenceInstance_Remove(SequenceInstance_Get(index)); }

// The curves come first: the sequences' keys name them by slot.
const ChunkHandler kChunkRows[] = {
    {.tag = "ACRV", .init = Sequence_FreeAll, .load = AnimCurve_Load},
    {.tag = "SEQN", .load = Sequence_Load, .prepare = Sequence_Prepare},
};

// The asynchronous events reach the room's sequences before its instances.
void AsyncEvent(int32_t number) {
  // Numbers 60 to 75, except 65, first go to the current room's sequences as EVENT_OTHER. For
  // example, 62 reaches the sequences and then the world, while 65 reaches only the world.
  if (number >= 60 && number <= 75 && number != 65) {
    Sequence_DispatchEvent(g_CurrentRoom, EVENT_OTHER, number);
  }
  // The world's own async handling runs for every number, always after any sequence dispatch.
  Run_AsyncEvents(number);
}

// The event members run before the instances' own events of each stage.
const FrameStageRow kStages[] = {
    {FRAME_STAGE_SEQUENCE_BEGIN_STEP, [] { Sequence_DispatchEvent(g_CurrentRoom, EVENT_STEP, 1); }},
    {FRAME_STAGE_SEQUENCE_UPDATE, [] { Sequence_UpdateAll(g_CurrentRoom); }},
    {FRAME_STAGE_SEQUENCE_STEP, [] { Sequence_DispatchEvent(g_CurrentRoom, EVENT_STEP, 0); }},
    {FRAME_STAGE_SEQUENCE_BROADCASTS,
     [] {
       // The sprite events are broadcast before the list is cleared, so each event collected this
       // frame goes out once and is then dropped.
       Sequence_BroadcastSpriteEvents();
       Sequence_ClearSpriteEvents();
     }},
    {FRAME_STAGE_SEQUENCE_END_STEP, [] { Sequence_DispatchEvent(g_CurrentRoom, EVENT_STEP, 2); }},
};

}  // namespace

// Points the layer, sequence and instance service slots at the sequence system's functions. It
// then registers the chunk rows and frame stages and takes over the async event entry.
void Sequences_InstallServices() {
  g_LayerServices.create_sequence_instance = CreateSequenceInstance;
  g_LayerServices.sequence_lifecycle_event = LifecycleEvent;
  g_LayerServices.remove_sequence_instance = RemoveSequenceInstance;
  g_LayerServices.free_sequences = Sequence_FreeAll;
  g_LayerServices.sprite_frame_key_count = LayerSpriteSequence_FrameKeyCount;
  g_LayerServices.sprite_frame_key = LayerSpriteSequence_FrameKey;
  g_LayerServices.advance_sprite_sequence = LayerSpriteSequence_Advance;
  g_SequenceServices.load_embedded = LoadEmbedded;
  g_SequenceServices.find_sequence = Sequence_FindIndexByName;
  g_SequenceServices.sequence_name = Sequence_GetName;
  g_SequenceServices.find_curve = AnimCurve_FindByName;
  g_SequenceServices.curve_name = AnimCurve_GetName;
  SequenceScript_InstallPrototypes();
  g_InstanceSequenceServices.frames_head = SpriteSequence_SpriteFramesHead;
  g_InstanceSequenceServices.advance_image = SpriteSequence_AdvanceImage;
  // The rows are registered in array order, so ACRV comes before SEQN.
  ChunkHandlers_Register(kChunkRows);
  FrameStages_Register(kStages);
  // Installed after the world's own entry, which it takes over.
  g_AsyncEventServices.perform_event = AsyncEvent;
  // The skeleton services are installed last, after the sequence entries.
  Skeleton_InstallServices();
}

void Sequences_Reset() {
  // Sequences are freed first, before the evaluation stack, pending events, audio, object map,
  // change counter, script prototypes and skeleton state are reset.
  Sequence_FreeAll();
  SequenceEvalStack_Free();
  SequencePendingEvents_Free();
  SequenceAudio_Reset();
  SequenceObjectMap_Reset();
  SequenceChangeCounter_Reset();
  SequenceScript_ResetPrototypes();
  Skeleton_Reset();
}
