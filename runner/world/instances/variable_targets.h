// Member access through target numbers and target values: the instances a
// target reaches in the room, in an object's lists and in the pending lists.
// The script runtime reaches the first and the third through its target
// services.
#pragma once

#include <cstdint>

struct RValue;

// The first active instance of the target, without a report; sets the
// no-instance flag when there is none.
bool Variable_GetFromTarget(int32_t target, int32_t id, int32_t array_index, RValue* out,
                            bool create, bool grow);
// Member reads on a target, reporting a failure (index error, no instance,
// or the plain failure, in that order).
bool Variable_GetFromTargetChecked(int32_t target, int32_t id, int32_t array_index, RValue* out,
                                   bool create, bool grow);
// Writes every instance the target names, reporting a target without one.
bool Variable_SetOnTarget(int32_t target, int32_t id, int32_t array_index, const RValue* value);
// Member writes on the target's instances, never reporting; false only for
// a negative target other than all.
bool Variable_SetOnTargetQuiet(int32_t target, int32_t id, int32_t array_index,
                               const RValue* value);

// Member access on a value: an object directly, anything else as a target
// number.
bool Variable_GetValueOfRef(const RValue* target, int32_t id, int32_t array_index, RValue* out,
                            bool create, bool grow);
bool Variable_SetValueOfRef(const RValue* target, int32_t id, int32_t array_index,
                            const RValue* value);
