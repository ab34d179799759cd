// The sprite frames' places on the page as text lines.
#include "tools/assetpack/sprite_layout.h"

#include <string>

namespace assetpack {

// Walks the sprites in index order, skipping empty slots, and takes one page entry per frame from
// a single running cursor, so `entries` must list the frames in exactly that order. For example,
// sprites [A with 2 frames, none, B with 1 frame] give lines "0 0", "0 1" and "2 0" from entries
// 0, 1 and 2. Once the entries run out, no more lines are written.
std::vector<uint8_t> SpriteLayout_Text(
    const std::vector<std::optional<datafile::SpriteRecord>>& sprites,
    const std::vector<datafile::TexturePageEntry>& entries) {
  std::string text;
  size_t next = 0;
  for (size_t index = 0; index < sprites.size(); ++index) {
    if (!sprites[index]) continue;
    const datafile::SpriteRecord& s = *sprites[index];
    for (size_t frame = 0; frame < s.frames.size() && next < entries.size(); ++frame, ++next) {
      const datafile::TexturePageEntry& e = entries[next];
      text += std::to_string(index) + ' ' + std::to_string(frame) + ' ' + std::to_string(e.x) +
              ' ' + std::to_string(e.y) + ' ' + std::to_string(e.width) + ' ' +
              std::to_string(e.height) + ' ' + std::to_string(s.x_origin) + ' ' +
              std::to_string(s.y_origin) + '\n';
    }
  }
  // The text's characters become the bytes, with no terminating null.
  return {text.begin(), text.end()};
}

}  // namespace assetpack
