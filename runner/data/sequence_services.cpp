// The defaults for the sequences above the loader: no embedded sequence is
// read and no sequence or curve is found.
#include "runner/data/sequence_services.h"

#include "runner/base/hook_tables.h"

namespace {

KKObjectBase* NoSequence(const DataImage&, uint64_t, float*, float*, const char**) {
  return nullptr;
}
int32_t NoAsset(const char*) { return -1; }
const char* NoName(int32_t) { return nullptr; }

constexpr SequenceServices kWithoutSequences = {
    .load_embedded = NoSequence,
    .find_sequence = NoAsset,
    .sequence_name = NoName,
    .find_curve = NoAsset,
    .curve_name = NoName,
};

}  // namespace

SequenceServices g_SequenceServices = kWithoutSequences;
const HookTable kSequenceServicesHooks("g_SequenceServices", g_SequenceServices, kWithoutSequences,
                                       {"load_embedded", "find_sequence", "sequence_name",
                                        "find_curve", "curve_name"});

void SequenceServices_Reset() { g_SequenceServices = kWithoutSequences; }
