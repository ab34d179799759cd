// The sound hardware layer under the audio front end: opening the output
// and its mixing context at start-up, and turning a WAV image into a sample
// buffer.
#pragma once

#include <cstdint>

// Opens the default output (or the silent one) and makes its context
// current, unless "-noaudio" was given; reports a pending error. Always 0.
int32_t SoundHardware_Init();

// A new sample buffer over the PCM samples of the image's first "data"
// chunk: integer PCM, 1 or 2 channels of 8 or 16 bits. 0 for any other
// image or when the buffer is refused. The buffer refers to the image's
// bytes, which must outlive it.
int32_t SoundHardware_LoadWAV(const uint8_t* image, int32_t length);

// Reads and clears the audio error; writes "AL Error : %08x(%d)" when set.
void SoundHardware_CheckALError();
