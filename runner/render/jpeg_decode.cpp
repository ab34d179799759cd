// JPEG decoding from memory over the libjpeg 6b interface: a source over the
// block that ends an underrun with an end-of-image marker, and an error exit
// that jumps back so that everything is released before the runtime error is
// raised.
#include <cstddef>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/render/image_codec.h"

namespace {

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

struct JPEGError {
  jpeg_error_mgr manager;  // first: the library hands back its address
  jmp_buf back;
  char message[JMSG_LENGTH_MAX];
};

// Everything one decode makes; it outlives the frame that calls setjmp.
struct JPEGDecode {
  jpeg_decompress_struct info;
  JPEGError error;
  jpeg_source_mgr source;
  uint8_t* row;
  uint8_t* pixels;
};

enum JPEGResult { kDecoded, kNoImage, kFatal };

void JPEG_InitSource(j_decompress_ptr) {}

// The block is all there is: running out ends the image, as a file cut short
// would (the library warns and fills the rest).
boolean JPEG_FillInputBuffer(j_decompress_ptr info) {
  WARNMS(info, JWRN_JPEG_EOF);
  info->src->next_input_byte = kEndOfImage;
  info->src->bytes_in_buffer = sizeof kEndOfImage;
  return TRUE;
}

// A skip past the end drops what is left; the next read then ends the image.
void JPEG_SkipInputData(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* source = info->src;
  const size_t n = size_t(count) < source->bytes_in_buffer ? size_t(count)
                                                           : source->bytes_in_buffer;
  source->next_input_byte += n;
  source->bytes_in_buffer -= n;
}

void JPEG_TermSource(j_decompress_ptr) {}

[[noreturn]] void JPEG_ErrorExit(j_common_ptr info) {
  auto* error = reinterpret_cast<JPEGError*>(info->err);
  (*info->err->format_message)(info, error->message);
  longjmp(error->back, 1);
}

// Warnings go to the debug console rather than standard error.
void JPEG_OutputMessage(j_common_ptr info) {
  char text[JMSG_LENGTH_MAX];
  (*info->err->format_message)(info, text);
  DebugOutputConsole->Output("%s\n", text);
}

// Header, decompression and conversion to RGBA. The library's fatal errors
// longjmp back into this frame, which holds nothing with a destructor.
JPEGResult JPEG_Run(JPEGDecode* d) {
  if (setjmp(d->error.back) != 0) return kFatal;
  jpeg_create_decompress(&d->info);
  d->info.src = &d->source;
  int header = JPEG_HEADER_TABLES_ONLY;
  while (header == JPEG_HEADER_TABLES_ONLY) header = jpeg_read_header(&d->info, FALSE);
  if (header != JPEG_HEADER_OK) return kNoImage;
  // Refused before the library sizes its buffers from the header.
  if (Image_DecodedBytes(d->info.image_width, d->info.image_height) < 0) return kNoImage;

  jpeg_start_decompress(&d->info);
  const int64_t width = d->info.output_width;
  const int64_t bytes = Image_DecodedBytes(width, d->info.output_height);
  const int components = d->info.output_components;
  if (bytes < 0 || components < 1) return kNoImage;
  d->row = static_cast<uint8_t*>(MM_AllocNoZero(uint64_t(width) * uint64_t(components)));
  d->pixels = static_cast<uint8_t*>(MM_AllocNoZero(uint64_t(bytes)));
  while (d->info.output_scanline < d->info.output_height) {
    uint8_t* out = d->pixels + size_t(d->info.output_scanline) * size_t(width) * 4;
    JSAMPROW row = d->row;
    if (jpeg_read_scanlines(&d->info, &row, 1) != 1) return kNoImage;  // suspended
    const uint8_t* in = d->row;
    for (int64_t x = 0; x < width; ++x, out += 4, in += components) {
      if (components == 1) {
        out[0] = out[1] = out[2] = in[0];
        out[3] = 255;
      } else if (components == 3) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        out[3] = 255;
      } else if (components == 4) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        out[3] = in[3];
      } else {
        out[0] = out[1] = out[2] = out[3] = 0;  // no conversion for this count
      }
    }
  }
  jpeg_finish_decompress(&d->info);
  return kDecoded;
}

}  // namespace

uint8_t* JPEG_DecodeFromMemory(const void* block, int32_t size, int32_t* width, int32_t* height) {
  if (block == nullptr || size <= 0) return nullptr;
  JPEGDecode d{};
  d.info.err = jpeg_std_error(&d.error.manager);
  d.error.manager.error_exit = JPEG_ErrorExit;
  d.error.manager.output_message = JPEG_OutputMessage;
  d.source.next_input_byte = static_cast<const JOCTET*>(block);
  d.source.bytes_in_buffer = size_t(size);
  d.source.init_source = JPEG_InitSource;
  d.source.fill_input_buffer = JPEG_FillInputBuffer;
  d.source.skip_input_data = JPEG_SkipInputData;
  d.source.resync_to_restart = jpeg_resync_to_restart;
  d.source.term_source = JPEG_TermSource;

  const JPEGResult result = JPEG_Run(&d);
  const int32_t w = int32_t(d.info.output_width);
  const int32_t h = int32_t(d.info.output_height);
  jpeg_destroy_decompress(&d.info);
  MM_Free(d.row);
  if (result != kDecoded) {
    MM_Free(d.pixels);
    if (result == kFatal) VM_ReportError("%s", d.error.message);
    return nullptr;
  }
  *width = w;
  *height = h;
  return d.pixels;
}
