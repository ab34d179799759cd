// The defaults for the sequences above the loader: no embedded sequence is
// read and no curve is found.
#include "runner/data/sequence_services.h"

namespace {

KKObjectBase* NoSequence(const DataImage&, uint64_t, float*, float*, const char**) {
  return nullptr;
}
int32_t NoCurve(const char*) { return -1; }
const char* NoCurveName(int32_t) { return nullptr; }

constexpr SequenceServices kWithoutSequences = {
    .load_embedded = NoSequence,
    .find_curve = NoCurve,
    .curve_name = NoCurveName,
};

}  // namespace

SequenceServices g_SequenceServices = kWithoutSequences;

void SequenceServices_Reset() { g_SequenceServices = kWithoutSequences; }
