// The instances' sprite services and their defaults: no sprite exists, so
// the mask tests are never reached; they answer solid.
#include "runner/world/instances/instance_sprite_services.h"

#include "runner/base/hook_tables.h"
#include "runner/world/instances/instance.h"

namespace {

bool NoSprite(int32_t, InstanceSprite*) { return false; }
bool SolidPoint(int32_t, const MaskPlacement&, int32_t, int32_t) { return true; }
bool SolidArea(int32_t, const MaskPlacement&, int32_t, int32_t, int32_t, int32_t) { return true; }
bool SolidOverlap(int32_t, const MaskPlacement&, int32_t, const MaskPlacement&) { return true; }
bool NoPlayback(int32_t, float*, int32_t*) { return false; }
KKObjectBase* NoSequence(int32_t) { return nullptr; }
bool NoIndex(int32_t) { return false; }

// The order follows the struct's entries: find, point, rectangle, ellipse, line, overlap,
// playback, sequence, exists. Ellipse and line reuse SolidArea because their signatures match.
constexpr InstanceSpriteServices kWithoutSprites = {NoSprite,   SolidPoint, SolidArea,
                                                    SolidArea,  SolidArea,  SolidOverlap,
                                                    NoPlayback, NoSequence, NoIndex};

}  // namespace

InstanceSpriteServices g_InstanceSpriteServices = kWithoutSprites;
// The names are listed in the same order as the entries, and the defaults are given alongside, so
// both lists must change together with the struct.
const HookTable kInstanceSpriteServicesHooks("g_InstanceSpriteServices", g_InstanceSpriteServices,
                                             kWithoutSprites,
                                             {"find", "point", "rectangle", "ellipse", "line",
                                              "overlap", "playback", "sequence", "exists"});

void InstanceSpriteServices_Reset() { g_InstanceSpriteServices = kWithoutSprites; }

bool Instance_HasMaskSprite(const CInstance* instance) {
  // A negative mask index falls back to the sprite index: mask -1 with sprite 3 asks exists(3).
  // The default exists answers false.
  const int32_t mask = instance->mask_index >= 0 ? instance->mask_index : instance->sprite_index;
  return g_InstanceSpriteServices.exists(mask);
}
