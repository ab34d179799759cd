// Writes an Ogg Vorbis file of a sine tone, for the decoder's tests, fuzz
// seeds and benchmarks. Links the Vorbis encoder, so never the runner.
//   ogg_fixture OUT CHANNELS RATE SECONDS AMPLITUDE FREQUENCY
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/ogg_encode/ogg_encode.h"

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: ogg_fixture OUT CHANNELS RATE SECONDS AMPLITUDE FREQUENCY\n");
    return 2;
  }
  const int channels = std::atoi(argv[2]);
  const long rate = std::atol(argv[3]);
  const double seconds = std::atof(argv[4]);
  const double amplitude = std::atof(argv[5]);
  const double frequency = std::atof(argv[6]);
  FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr || channels < 1 || channels > 2 || rate <= 0 || rate > INT32_MAX) {
    std::fprintf(stderr, "ogg_fixture: cannot write %s\n", argv[1]);
    return 1;
  }
  // Each channel a phase of its own, so that stereo decodes as two signals.
  const long total = std::max(0L, std::lround(seconds * double(rate)));
  std::vector<std::vector<float>> samples(size_t(channels), std::vector<float>(size_t(total), 0.0f));
  for (long i = 0; i < total; ++i) {
    const double t = double(i) / double(rate);
    for (int c = 0; c < channels; ++c) {
      samples[size_t(c)][size_t(i)] = float(amplitude * std::sin(2.0 * M_PI * frequency * t + c));
    }
  }
  std::string error;
  const std::vector<uint8_t> ogg = Ogg_Encode(samples, int32_t(rate), 1, &error);
  if (ogg.empty()) {
    std::fprintf(stderr, "ogg_fixture: %s\n", error.c_str());
    std::fclose(out);
    return 1;
  }
  const bool ok = std::fwrite(ogg.data(), 1, ogg.size(), out) == ogg.size();
  return std::fclose(out) == 0 && ok ? 0 : 1;
}
