// The mixer: per-source mix parameters, linear resampling with a 14-bit
// fraction, ramped accumulation over the device's speakers and conversion to
// the device's sample format; run by the output device for each block.
#pragma once

#include <cstdint>

struct ALCdevice_struct;
struct KKOpenALBuffer;
struct KKOpenALContext;
struct KKOpenALMixParams;
struct KKOpenALSource;

// Time the last mixing step finished (Timing_Time); the audio tick seeds it.
extern int64_t ALu_LastMixTime;

// Renders `frames` frames in the device's format into `output`.
void ALu_MixSources(ALCdevice_struct* device, void* output, int32_t frames);
// Moves the playing sources past what the last mix consumed.
void ALu_AdvanceSources(ALCdevice_struct* device, int32_t frames);
void ALu_ComputeMixParams(const KKOpenALSource* source, const KKOpenALContext* context,
                          const ALCdevice_struct* device, float gain, KKOpenALMixParams* out);
// 0 ahead, 128 right, 256 behind, 384 left.
int32_t ALu_DirectionToPanPos(float re, float im);

// The source's position step per output frame in 1/16384 frames.
uint32_t ALu_Step(const KKOpenALSource* source, const KKOpenALBuffer* buffer,
                  const ALCdevice_struct* device);

// Each writes up to `frames` interleaved float frames of the source's current
// buffer (and its queue successors) from its stored position, which is left
// unchanged; returns the frames produced before the data ended.
using ALuResampler = int32_t (*)(float* out, int32_t frames, const KKOpenALBuffer* buffer,
                                 const KKOpenALSource* source, const ALCdevice_struct* device);
int32_t ALu_ResampleMono8(float* out, int32_t frames, const KKOpenALBuffer* buffer,
                          const KKOpenALSource* source, const ALCdevice_struct* device);
int32_t ALu_ResampleMono16(float* out, int32_t frames, const KKOpenALBuffer* buffer,
                           const KKOpenALSource* source, const ALCdevice_struct* device);
int32_t ALu_ResampleMonoFloat(float* out, int32_t frames, const KKOpenALBuffer* buffer,
                              const KKOpenALSource* source, const ALCdevice_struct* device);
int32_t ALu_ResampleStereo8(float* out, int32_t frames, const KKOpenALBuffer* buffer,
                            const KKOpenALSource* source, const ALCdevice_struct* device);
int32_t ALu_ResampleStereo16(float* out, int32_t frames, const KKOpenALBuffer* buffer,
                             const KKOpenALSource* source, const ALCdevice_struct* device);
int32_t ALu_ResampleStereoFloat(float* out, int32_t frames, const KKOpenALBuffer* buffer,
                                const KKOpenALSource* source, const ALCdevice_struct* device);
// The resampler of a buffer format's channels and bytes per sample; null for
// any other combination.
ALuResampler ALu_PickResampler(int32_t channels, int32_t bytes);

void ALu_AccumulateRamped(int32_t source_channels, const float* source, int32_t device_channels,
                          float* mix, const float* previous, const float* current, int32_t ramp,
                          int32_t first, int32_t frames);
float ALu_StereoWeight(int32_t device_channels, int32_t source_channel, int32_t output_channel);

// A position past a buffer's end moved back into its loop.
uint32_t ALu_WrapLoop(uint64_t offset, uint32_t loop_start, uint32_t frames);

// Grows the scratch buffers for blocks up to `frames` frames on the device,
// so a device that calls this at open never allocates while mixing.
void ALu_ReserveScratch(int32_t frames, int32_t device_channels);
// Frees the scratch buffers and clears the last-mix time.
void ALu_Reset();

// Speaker layouts.
void ALu_SetupPanning(ALCdevice_struct* device);
void ALu_ParseSpeakerLayout(const char* key, float* angles, int32_t* speaker_map, int32_t count);
// Applies a layout text ("fl=-30, fr=30, ...") to the speakers' angles and
// sorts both arrays by angle; an empty text changes nothing.
void ALu_ApplySpeakerLayout(const char* key, const char* layout, float* angles,
                            int32_t* speaker_map, int32_t count);
float ALu_PanPosToAngle(int32_t position);
const char* KKOpenAL_ConfigString(const char* section, const char* key, const char* fallback);
int32_t KKOpenAL_ConfigBool(const char* section, const char* key, int32_t fallback);
