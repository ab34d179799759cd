// Sequences_InstallServices and the sequence system's reset.
#include "runner/sequences/sequences_install.h"

#include "runner/data/chunk_handlers.h"
#include "runner/data/sequence_services.h"
#include "runner/rooms/layer_services.h"
#include "runner/sequences/anim_curve.h"
#include "runner/sequences/pending_events.h"
#include "runner/sequences/sequence.h"
#include "runner/sequences/sequence_audio.h"
#include "runner/sequences/sequence_base.h"
#include "runner/sequences/sequence_eval_stack.h"
#include "runner/sequences/sequence_load.h"
#include "runner/sequences/sequence_manager.h"
#include "runner/sequences/sequence_object_map.h"
#include "runner/sequences/skeleton_sprite.h"

namespace {

// Forwards unchanged to Sequence_LoadEmbedded, giving the sequence services table a plain function
// of this signature.
KKObjectBase* LoadEmbedded(const DataImage& image, uint64_t record, float* x_origin,
                           float* y_origin, const char** fault) {
  return Sequence_LoadEmbedded(image, record, x_origin, y_origin, fault);
}

// The index is turned into its instance through SequenceInstance_Get, and that instance is
// removed.
void RemoveSequenceInstance(int32_t index) { SequenceInstance_Remove(SequenceInstance_Get(index)); }

// The curves come first: the sequences' keys name them by slot.
const ChunkHandler kChunkRows[] = {
    {.tag = "ACRV", .init = Sequence_FreeAll, .load = AnimCurve_Load},
    {.tag = "SEQN", .load = Sequence_Load, .prepare = Sequence_Prepare},
};

}  // namespace

void Sequences_InstallServices() {
  // Sequence_FreeAll is reached from two places: as the layers' free_sequences here, and as the
  // ACRV chunk's init in the chunk table. Loading curves therefore starts from an empty sequence
  // system.
  g_LayerServices.remove_sequence_instance = RemoveSequenceInstance;
  g_LayerServices.free_sequences = Sequence_FreeAll;
  g_SequenceServices.load_embedded = LoadEmbedded;
  g_SequenceServices.find_curve = AnimCurve_FindByName;
  g_SequenceServices.curve_name = AnimCurve_GetName;
  ChunkHandlers_Register(kChunkRows);
  Skeleton_InstallServices();
}

void Sequences_Reset() {
  // Sequences are freed first, then the evaluation stack and the pending events. The audio table
  // returns to the front end's calls, and the object map, change counter and skeleton state are
  // reset last.
  Sequence_FreeAll();
  SequenceEvalStack_Free();
  SequencePendingEvents_Free();
  SequenceAudio_Reset();
  SequenceObjectMap_Reset();
  SequenceChangeCounter_Reset();
  Skeleton_Reset();
}
