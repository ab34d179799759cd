// Writes an Ogg Vorbis file of a sine tone, for the decoder's tests, fuzz
// seeds and benchmarks. Links the Vorbis encoder, so never the runner.
//   ogg_fixture OUT CHANNELS RATE SECONDS AMPLITUDE FREQUENCY
#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kBlock = 1024;

bool WritePage(FILE* out, const ogg_page& page) {
  return std::fwrite(page.header, 1, size_t(page.header_len), out) == size_t(page.header_len) &&
         std::fwrite(page.body, 1, size_t(page.body_len), out) == size_t(page.body_len);
}

}  // namespace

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
  if (out == nullptr || channels < 1 || channels > 2 || rate <= 0) {
    std::fprintf(stderr, "ogg_fixture: cannot write %s\n", argv[1]);
    return 1;
  }
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, channels, rate, 0.4f) != 0) {
    std::fprintf(stderr, "ogg_fixture: the encoder refuses the format\n");
    return 1;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 1);
  ogg_packet h0, h1, h2;
  vorbis_analysis_headerout(&dsp, &comment, &h0, &h1, &h2);
  ogg_stream_packetin(&stream, &h0);
  ogg_stream_packetin(&stream, &h1);
  ogg_stream_packetin(&stream, &h2);
  ogg_page page;
  bool ok = true;
  while (ogg_stream_flush(&stream, &page) != 0) ok = WritePage(out, page) && ok;

  const long total = std::lround(seconds * double(rate));
  long at = 0;
  bool end = false;
  while (!end) {
    const long count = std::min<long>(kBlock, total - at);
    if (count <= 0) {
      vorbis_analysis_wrote(&dsp, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&dsp, int(count));
      for (long i = 0; i < count; ++i) {
        const double t = double(at + i) / double(rate);
        for (int c = 0; c < channels; ++c) {
          buffer[c][i] = float(amplitude * std::sin(2.0 * M_PI * frequency * t + c));
        }
      }
      vorbis_analysis_wrote(&dsp, int(count));
      at += count;
    }
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) {
          ok = WritePage(out, page) && ok;
          if (ogg_page_eos(&page) != 0) end = true;
        }
      }
    }
    if (count <= 0 && !end) {
      while (ogg_stream_flush(&stream, &page) != 0) ok = WritePage(out, page) && ok;
      end = true;
    }
  }
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  ok = std::fclose(out) == 0 && ok;
  return ok ? 0 : 1;
}
