// Ogg Vorbis encoding through libvorbisenc: headers flushed onto pages of
// their own, then the samples in blocks, the stream ended by an empty write.
#include "tools/ogg_encode/ogg_encode.h"

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace {

// The fixed VBR quality passed to vorbis_encode_init_vbr.
constexpr float kQuality = 0.4f;
// Samples handed over at a time; the bytes depend on it, so it stays fixed.
constexpr size_t kBlock = 1024;

// A page is written as its header bytes followed by its body bytes.
void Append(std::vector<uint8_t>* out, const ogg_page& page) {
  out->insert(out->end(), page.header, page.header + page.header_len);
  out->insert(out->end(), page.body, page.body + page.body_len);
}

}  // namespace

std::vector<uint8_t> Ogg_Encode(const std::vector<std::vector<float>>& channels, int32_t rate,
                                int32_t serial, std::string* error) {
  std::vector<uint8_t> out;
  vorbis_info info;
  vorbis_info_init(&info);
  // The empty-channel test runs before channels[0] is read below; on either failure only the info
  // is cleared, since nothing else has been set up yet.
  if (channels.empty() ||
      vorbis_encode_init_vbr(&info, long(channels.size()), rate, kQuality) != 0) {
    vorbis_info_clear(&info);
    *error = "the Vorbis encoder refuses " + std::to_string(channels.size()) +
             "-channel sound at " + std::to_string(rate) + " Hz";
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
  // The comment has no tags. The three header packets must come before any audio packet.
  vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &header_comment);
  ogg_stream_packetin(&stream, &header_code);
  ogg_page page;
  // The headers end on a page of their own, as decoders expect.
  while (ogg_stream_flush(&stream, &page) != 0) Append(&out, page);

  // The first channel sets the sample count for every channel.
  const size_t total = channels[0].size();
  size_t at = 0;
  bool end = false;
  while (!end) {
    // 2500 samples are handed over as blocks of 1024, 1024 and 452, and the next pass gets 0,
    // which tells the encoder the stream has ended.
    const size_t count = std::min(kBlock, total - at);
    if (count == 0) {
      vorbis_analysis_wrote(&dsp, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&dsp, int(count));
      for (size_t c = 0; c < channels.size(); ++c) {
        std::copy_n(channels[c].begin() + long(at), count, buffer[c]);
      }
      vorbis_analysis_wrote(&dsp, int(count));
      at += count;
    }
    // Drains every block the encoder has ready; pageout returns only full pages, so some data can
    // remain queued.
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) {
          Append(&out, page);
          if (ogg_page_eos(&page) != 0) end = true;
        }
      }
    }
    // When the last page was still held back after the final write, a flush writes it out and the
    // loop stops; with no samples at all, this happens on the first pass.
    if (count == 0 && !end) {
      while (ogg_stream_flush(&stream, &page) != 0) Append(&out, page);
      end = true;
    }
  }
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}
