// The completion of a sprite's web load: the image-load event's map, and the
// downloaded bytes decoded by their signature into the sprite of the
// request's slot.
#include <cstring>

#include "runner/base/console.h"
#include "runner/ds/ds_entry.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/io/request_context.h"

namespace {

// True only when at least length bytes exist and they match the signature, so a short download is
// never read past its end.
bool Starts(const uint8_t* bytes, int32_t size, const char* signature, int32_t length) {
  return size >= length && std::memcmp(bytes, signature, size_t(length)) == 0;
}

}  // namespace

// Turns the request's flag bits into loader options. plain is the negation of remove_background,
// so the two are never both set.
SpriteLoadOptions SpriteHttpRequest::Options() const {
  SpriteLoadOptions options;
  options.frame_count = frame_count;
  options.precise = (flags & SPRITE_LOAD_PRECISE) != 0;
  options.remove_background = (flags & SPRITE_LOAD_REMOVE_BACKGROUND) != 0;
  options.smooth = (flags & SPRITE_LOAD_SMOOTH) != 0;
  options.preload = (flags & SPRITE_LOAD_PRELOAD) != 0;
  options.x_origin = x_origin;
  options.y_origin = y_origin;
  options.plain = !options.remove_background;
  return options;
}

// The event map is built before any check. It always carries the url, the sprite index and the
// HTTP status, and status is 0 when bytes arrived and -1 when none did. Every path returns
// SPRITE_HTTP_EVENT, so the event fires even when decoding is skipped.
int32_t Sprite_HttpLoaded(HTTP_REQ_CONTEXT* context, void* user_data, int32_t* map) {
  const auto& request = *static_cast<const SpriteHttpRequest*>(user_data);
  const char* url = context->url != nullptr ? context->url : "";
  const int32_t size = context->received;
  *map = DsMap_CreateWithPairs(4, "filename", 0.0, url, "id", double(request.sprite_index),
                               static_cast<const char*>(nullptr), "http_status",
                               double(context->http_status), static_cast<const char*>(nullptr),
                               "status", size > 0 ? 0.0 : -1.0,
                               static_cast<const char*>(nullptr));
  CSprite* sprite = Sprite_Get(request.sprite_index);
  // A status other than 200, missing data or an empty slot leaves the sprite untouched.
  if (context->http_status != 200 || context->data == nullptr || size <= 0 || sprite == nullptr) {
    return SPRITE_HTTP_EVENT;
  }
  const uint8_t* bytes = context->data;
  const SpriteLoadOptions options = request.Options();
  bool decoded = false;
  // A JPEG that fails is not tried as anything else.
  if (Starts(bytes, size, "\xFF\xD8\xFF", 3)) {
    decoded = sprite->LoadFromJPEG(bytes, size, options);
  } else if (Starts(bytes, size, "GIF8", 4)) {
    decoded = sprite->LoadFromGIF(bytes, size, options);
  } else if (Starts(bytes, size, "\x89PNG", 4)) {
    decoded = sprite->LoadFromPNG(bytes, size, options);
  }
  // A signature that matches none of the three also ends here, because decoded stays false.
  if (!decoded) DebugOutputConsole->Output("Failed to decode data in Sprite_Add %s\n", url);
  // Index and name are set whether or not decoding worked. Instances using the sprite then have
  // their bounding boxes marked for recomputation.
  sprite->sprite_index = request.sprite_index;
  sprite->name = g_SpriteTable.names[request.sprite_index];
  Sprite_MarkInstancesBBoxDirty(request.sprite_index);
  return SPRITE_HTTP_EVENT;
}

// Frees the request that Sprite_HttpLoaded reads through user_data. Nulling the pointer makes a
// second call delete nothing.
void Sprite_HttpRequestFree(HTTP_REQ_CONTEXT* context) {
  delete static_cast<SpriteHttpRequest*>(context->user_data);
  context->user_data = nullptr;
}
