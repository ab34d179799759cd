/*
 * Checks that SDL sample formats convert to the platform's format description and back, keeping
 * frequency and channel count, and that the null audio system reports no hardware.
 */
#include <SDL2/SDL_audio.h>
#include <gtest/gtest.h>

#include "platform/audio/sdl/sdl_audio_format.h"

namespace {

TEST(SdlAudioFormatTest, SpecsAndFormatsMapBothWays) {
  const struct {
    uint16_t sdl;
    int32_t bits;
    bool is_float;
  } cases[] = {{AUDIO_S16SYS, 16, false}, {AUDIO_F32SYS, 32, true}, {AUDIO_U8, 8, false},
               {AUDIO_S32SYS, 32, false}};
  for (const auto& c : cases) {
    // Frequency 44100 and six channels pass through unchanged for every sample format.
    const PlatAudioFormat f = SdlAudio_FormatOf(c.sdl, 44100, 6);
    EXPECT_EQ(f.bits, c.bits);
    EXPECT_EQ(f.is_float, c.is_float);
    EXPECT_EQ(f.frequency, 44100);
    EXPECT_EQ(f.channels, 6);
    EXPECT_EQ(SdlAudio_SdlFormat(f), c.sdl);
  }
  // Twenty-four bits has no SDL format, so the mapping gives 0.
  PlatAudioFormat odd;
  odd.bits = 24;
  EXPECT_EQ(SdlAudio_SdlFormat(odd), 0);
}

TEST(SdlAudioFormatTest, NullSystemHasNoHardware) {
  PlatAudioSystem* system = PlatAudio_Null();
  // Opening output on the null system returns null.
  EXPECT_EQ(system->OpenOutput(PlatAudioFormat(), nullptr, nullptr), nullptr);
  EXPECT_EQ(system->CaptureDeviceCount(), 0);
}

}  // namespace
