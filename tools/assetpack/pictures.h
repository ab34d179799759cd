// The game's pictures, drawn with cairo shapes and DejaVu Sans Bold labels:
// one straight-RGBA image per sprite frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/assets/inventory.h"
#include "tools/datafile/texture_packer.h"

namespace assetpack {

class Typeface;

struct Point2 {
  double x, y;
};

// The six corners of the cell hexagon of a w x h cell sprite, centred on
// its origin (w / 2, h / 2), in pixel-centre coordinates of the picture:
// left, top-left, top-right, right, bottom-right, bottom-left.
void Pictures_CellHexagon(int32_t width, int32_t height, Point2 corners[6]);

// The in-game panel's cut-outs around its controls, as offsets from the
// panel's origin; arrows first, then the two buttons.
extern const Point2 kPanelCutouts[4];

// The frames of a sprite; false when a label does not fit its frame.
bool Pictures_Draw(const assets::SpriteAsset& sprite, const Typeface& bold,
                   std::vector<datafile::PackerImage>* frames, std::string* error);

}  // namespace assetpack
