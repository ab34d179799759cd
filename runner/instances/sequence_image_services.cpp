// The default entries of the instances' sequence services: no sprite
// carries a sequence.
#include "runner/instances/sequence_image_services.h"

namespace {

bool NoFramesHead(int32_t, float, float*) { return false; }
bool NoSequence(CInstance*) { return false; }

}  // namespace

InstanceSequenceServices g_InstanceSequenceServices = {NoFramesHead, NoSequence};

void InstanceSequenceServices_Reset() { g_InstanceSequenceServices = {NoFramesHead, NoSequence}; }
