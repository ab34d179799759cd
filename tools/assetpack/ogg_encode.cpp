// Ogg Vorbis encoding through libvorbisenc at a fixed quality.
#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include "tools/assetpack/sound_synth.h"

namespace assetpack {

namespace {

// This is the variable-bitrate quality, on libvorbis's scale from -0.1 to 1.
constexpr float kQuality = 0.4f;
// Samples go to the encoder in chunks of at most this many.
constexpr int32_t kBlock = 1024;

void Append(std::vector<uint8_t>* out, const ogg_page& page) {
  out->insert(out->end(), page.header, page.header + page.header_len);
  out->insert(out->end(), page.body, page.body + page.body_len);
}

}  // namespace

// The encoder is set up, the three header packets go out on pages of their own, and then the audio
// is fed chunk by chunk. After the last chunk an empty write marks the end of input, and the
// encoder is drained until the end-of-stream page. The result is empty, with error set, only if
// setup fails.
std::vector<uint8_t> Sound_OggFile(const std::vector<int16_t>& samples, int32_t serial,
                                   std::string* error) {
  std::vector<uint8_t> out;
  vorbis_info info;
  vorbis_info_init(&info);
  // The encoder is set up for one channel at kSoundRate.
  if (vorbis_encode_init_vbr(&info, 1, kSoundRate, kQuality) != 0) {
    vorbis_info_clear(&info);
    *error = "the Vorbis encoder refuses mono at 44.1 kHz";
    return out;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, serial);

  ogg_packet header, header_comment, header_code;
  // The three Vorbis header packets must enter the stream first and in this order.
  vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &header_comment);
  ogg_stream_packetin(&stream, &header_code);
  ogg_page page;
  // The headers end on a page of their own, as decoders expect.
  while (ogg_stream_flush(&stream, &page) != 0) Append(&out, page);

  size_t at = 0;
  bool end = false;
  while (!end) {
    // at never passes samples.size(), so the subtraction cannot wrap. With no samples at all, the
    // first pass already signals the end of input.
    const size_t count = std::min<size_t>(kBlock, samples.size() - at);
    if (count == 0) {
      // Writing zero samples tells the encoder the input is over, so it can emit its last packets
      // with the end-of-stream mark.
      vorbis_analysis_wrote(&dsp, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&dsp, int(count));
      // The 16-bit samples are scaled into the range [-1, 1): -32768 becomes -1.0.
      for (size_t i = 0; i < count; ++i) buffer[0][i] = float(samples[at + i]) / 32768.0f;
      vorbis_analysis_wrote(&dsp, int(count));
      at += count;
    }
    // Every complete block is turned into packets and pages before more input is added.
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) {
          Append(&out, page);
          // The loop ends with the page that carries the end-of-stream mark.
          if (ogg_page_eos(&page) != 0) end = true;
        }
      }
    }
    // If pageout held back the final packets, flushing forces them onto a last page.
    if (count == 0 && !end) {
      while (ogg_stream_flush(&stream, &page) != 0) Append(&out, page);
      end = true;
    }
  }
  // Everything is released in the reverse order of setup.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

}  // namespace assetpack
