// The default entries of the instances' sequence services: no sprite
// carries a sequence.
#include "runner/world/instances/sequence_image_services.h"

#include "runner/base/hook_tables.h"

namespace {

// The defaults report no frames track and no sequence, so callers take their ordinary image path.
bool NoFramesHead(int32_t, float, float*) { return false; }
bool NoSequence(CInstance*) { return false; }

}  // namespace

constexpr InstanceSequenceServices kInstanceSequenceServicesDefaults = {NoFramesHead, NoSequence};
InstanceSequenceServices g_InstanceSequenceServices = kInstanceSequenceServicesDefaults;
// The live table is paired with its defaults, and its two entries are named in field order.
const HookTable kInstanceSequenceServicesHooks("g_InstanceSequenceServices",
                                               g_InstanceSequenceServices,
                                               kInstanceSequenceServicesDefaults,
                                               {"frames_head", "advance_image"});

// These are the same two defaults as above, undoing whatever the sequences installed.
void InstanceSequenceServices_Reset() { g_InstanceSequenceServices = {NoFramesHead, NoSequence}; }
