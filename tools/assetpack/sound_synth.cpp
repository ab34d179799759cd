// Sound synthesis: each sound is a sum of simple oscillators under its own
// envelope, then peak-normalised below full scale and faded at both ends;
// and the sounds' WAV and Ogg Vorbis files.
#include "tools/assetpack/sound_synth.h"

#include <algorithm>
#include <cmath>

#include "tools/datafile/sound_chunk.h"
#include "tools/ogg_encode/ogg_encode.h"

namespace assetpack {

namespace {

using assets::Sound;

constexpr double kPeak = 0.79;  // about -2 dBFS
constexpr double kTwoPi = 2.0 * M_PI;

// A note that starts at `start` seconds: a sine with a soft second
// harmonic and an exponential decay.
double Note(double t, double start, double frequency, double decay) {
  if (t < start) return 0.0;
  const double u = t - start;
  const double attack = std::min(1.0, u / 0.005);
  return attack * std::exp(-u * decay) *
         (std::sin(kTwoPi * frequency * u) + 0.25 * std::sin(kTwoPi * 2 * frequency * u));
}

double Sample(Sound kind, double t, double& phase) {
  switch (kind) {
    case Sound::kPop: {
      // A falling blip: the phase is integrated so the sweep stays smooth.
      phase += kTwoPi * (300.0 + 600.0 * std::exp(-t * 40.0)) / kSoundRate;
      return std::sin(phase) * std::exp(-t * 30.0);
    }
    case Sound::kBuzz: {
      // Sawtooth at 180 Hz, its pitch swinging at 20 Hz.
      phase += (180.0 + 8.0 * std::sin(kTwoPi * 20.0 * t)) / kSoundRate;
      phase -= std::floor(phase);
      return 2.0 * phase - 1.0;
    }
    case Sound::kTick:
      return std::sin(kTwoPi * 2000.0 * t) * std::exp(-t * 150.0);
    case Sound::kArpeggio: {
      const double notes[] = {523.25, 659.25, 783.99, 1046.5};
      double v = 0;
      for (int32_t i = 0; i < 4; ++i) v += Note(t, 0.18 * i, notes[i], 5.0);
      return v;
    }
    case Sound::kMinorFigure: {
      const double notes[] = {659.25, 523.25, 440.0};
      double v = 0;
      for (int32_t i = 0; i < 3; ++i) v += Note(t, 0.28 * i, notes[i], 4.0);
      return v;
    }
    case Sound::kChord: {
      const double notes[] = {261.63, 329.63, 392.0, 523.25};
      double v = 0;
      for (double f : notes) v += Note(t, 0.0, f, 2.5);
      return v;
    }
    case Sound::kChime:
      // A bell: the fundamental and two inharmonic partials that die faster.
      return std::exp(-t * 5.0) * std::sin(kTwoPi * 1318.5 * t) +
             0.5 * std::exp(-t * 9.0) * std::sin(kTwoPi * 1318.5 * 2.76 * t) +
             0.25 * std::exp(-t * 14.0) * std::sin(kTwoPi * 1318.5 * 5.4 * t);
  }
  return 0.0;
}

}  // namespace

std::vector<int16_t> Sound_Synthesise(Sound kind, float seconds) {
  const auto count = int32_t(std::lround(double(seconds) * kSoundRate));
  std::vector<double> wave(size_t(std::max(count, 0)));
  double phase = 0.0;
  for (int32_t i = 0; i < count; ++i) wave[size_t(i)] = Sample(kind, double(i) / kSoundRate, phase);
  double peak = 0.0;
  for (double v : wave) peak = std::max(peak, std::fabs(v));
  const double gain = peak > 0.0 ? kPeak / peak : 0.0;
  // Silent ends, then raised-cosine fades of up to 10 ms.
  const int32_t fade = std::clamp((count - 2 * kSilentEnd) / 4, 0, kSoundRate / 100);
  std::vector<int16_t> samples(wave.size());
  for (int32_t i = 0; i < count; ++i) {
    const int32_t from_end = std::min(i, count - 1 - i);
    double envelope = 1.0;
    if (from_end < kSilentEnd) {
      envelope = 0.0;
    } else if (from_end < kSilentEnd + fade) {
      envelope = 0.5 - 0.5 * std::cos(M_PI * (from_end - kSilentEnd) / fade);
    }
    samples[size_t(i)] = int16_t(std::lround(wave[size_t(i)] * gain * envelope * 32767.0));
  }
  return samples;
}

std::vector<uint8_t> Sound_WavFile(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> bytes;
  bytes.reserve(samples.size() * 2);
  for (int16_t s : samples) {
    bytes.push_back(uint8_t(uint16_t(s)));
    bytes.push_back(uint8_t(uint16_t(s) >> 8));
  }
  return datafile::WavImage(1, 16, kSoundRate, bytes);
}

std::vector<uint8_t> Sound_OggFile(const std::vector<int16_t>& samples, int32_t serial,
                                   std::string* error) {
  std::vector<std::vector<float>> mono(1);
  mono[0].reserve(samples.size());
  for (int16_t s : samples) mono[0].push_back(float(s) / 32768.0f);
  return Ogg_Encode(mono, kSoundRate, serial, error);
}

}  // namespace assetpack
