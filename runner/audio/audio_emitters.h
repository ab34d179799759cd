// Positional audio of the front end: emitters (script-made sound positions
// that carry gain, pitch, falloff and a listener mask and drag their voices
// along), the one listener with the master gain, the listener masks, the
// falloff model, and the two positional plays. The distance arithmetic is
// the mixer's; this only sets source parameters.
#pragma once

#include <cstdint>

struct AudioEmitter;

// -1 while audio is off.
int32_t Audio_CreateEmitter();
void Audio_FreeEmitter(int32_t index);
bool Audio_EmitterExists(int32_t index);
void Audio_EmitterSetPosition(int32_t index, float x, float y, float z);
void Audio_EmitterSetVelocity(int32_t index, float x, float y, float z);
// (0, 0, 0) for an emitter that is not there.
void Audio_EmitterGetPosition(int32_t index, float* x, float* y, float* z);
void Audio_EmitterGetVelocity(int32_t index, float* x, float* y, float* z);
void Audio_EmitterSetGain(int32_t index, float gain);
float Audio_EmitterGetGain(int32_t index);
void Audio_EmitterSetPitch(int32_t index, float pitch);
float Audio_EmitterGetPitch(int32_t index);
void Audio_EmitterSetFalloff(int32_t index, float reference, float maximum, float factor);
void Audio_EmitterSetListenerMask(int32_t index, uint32_t mask);
uint32_t Audio_EmitterGetListenerMask(int32_t index);
// Records that exist, in use or not.
int32_t Audio_CountEmitters();
// The record of an emitter index, null when there is none.
AudioEmitter* Audio_GetEmitter(int32_t index);

// The voice id; 0 when the sound does not exist or its group is not
// loaded; -1 when audio is off or no voice can be had.
int32_t Audio_PlaySoundAt(int32_t sound_id, float x, float y, float z, float reference,
                          float maximum, float factor, int32_t loop, float priority);
// The same on an emitter; -1 also for an emitter not in use.
int32_t Audio_PlaySound(int32_t emitter, int32_t sound_id, int32_t loop, float priority);

// Listener 0 only; other indices do nothing.
void Audio_ListenerSetPosition(int32_t listener, float x, float y, float z);
void Audio_ListenerSetVelocity(int32_t listener, float x, float y, float z);
void Audio_ListenerSetOrientation(int32_t listener, float at_x, float at_y, float at_z, float up_x,
                                  float up_y, float up_z);
// A ds_map index, -1 for another listener.
int32_t Audio_GetListenerData(int32_t listener);
int32_t Audio_GetListenerInfo(int32_t listener);
int32_t Audio_GetListenerCount();
uint32_t Audio_GetListenerMask();
void Audio_SetListenerMask(uint32_t mask);
void Audio_SetMasterGain(int32_t listener, float gain);
float Audio_GetMasterGain(int32_t listener);
void Audio_SetFalloffModel(int32_t model);
// The distance model for the stored number, -1 (with a line) for an
// unknown one.
int32_t Audio_GetFalloffModel();

// The tick's emitter stage: dead voices leave their emitter, live ones take
// its position and velocity.
void Audio_UpdateEmitters();
