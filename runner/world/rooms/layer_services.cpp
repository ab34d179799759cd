// The layer system's services before their subsystems install them.
#include "runner/world/rooms/layer_services.h"

#include "runner/base/hook_tables.h"

namespace {

// These are the defaults for every entry. Each one reports nothing, so no sprite has frame keys,
// no tileset or background is found and no sequence instance can be made.
int32_t NoFrameKeys(int32_t) { return 0; }
void NoFrameKey(int32_t, int32_t, float* frame, float* length) {
  *frame = 0.0f;
  *length = 0.0f;
}
bool NoSequence(CLayerSpriteElement*, double) { return false; }
bool NoTileset(int32_t, int64_t*, int32_t*) { return false; }
bool NoBackground(int32_t, int32_t*, int32_t*) { return false; }
// -1 is the failure LayerManager_StartSequenceElement checks for; it then logs and leaves the
// element unresolved.
int32_t NoSequenceInstance(const CLayerSequenceElement*) { return -1; }
void NoEvent(int32_t, int32_t) {}
void NoInstance(int32_t) {}
void NoSequences() {}

constexpr LayerServices kWithoutSubsystems = {
    .sprite_frame_key_count = NoFrameKeys,
    .sprite_frame_key = NoFrameKey,
    .advance_sprite_sequence = NoSequence,
    .tileset_animation = NoTileset,
    .background_size = NoBackground,
    .create_sequence_instance = NoSequenceInstance,
    .sequence_lifecycle_event = NoEvent,
    .remove_sequence_instance = NoInstance,
    .free_sequences = NoSequences,
};

}  // namespace

LayerServices g_LayerServices = kWithoutSubsystems;
// Pairs the live table with its defaults under the entry names, which are listed in the order of
// the struct's fields.
const HookTable kLayerServicesHooks("g_LayerServices", g_LayerServices, kWithoutSubsystems,
                                    {"sprite_frame_key_count", "sprite_frame_key",
                                     "advance_sprite_sequence", "tileset_animation",
                                     "background_size", "create_sequence_instance",
                                     "sequence_lifecycle_event", "remove_sequence_instance",
                                     "free_sequences"});

// Drops every installed entry and copies all the defaults back in one assignment.
void LayerServices_Reset() { g_LayerServices = kWithoutSubsystems; }
