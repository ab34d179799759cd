// The asset tool's pictures: the pixel table (cell hexagons, the hover
// outline, the panel's cut-outs, ink in every label, distinct digits) and
// cairo's premultiplied words turned into straight RGBA.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/assets/inventory.h"
#include "tools/assetpack/canvas.h"
#include "tools/assetpack/pictures.h"
#include "tools/assetpack/typeface.h"

namespace {

using assetpack::Point2;

class PicturesTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    bold = assetpack::Typeface::Open(DEJAVU_SANS_BOLD, &error);
    ASSERT_TRUE(bold) << error;
  }

  std::vector<datafile::PackerImage> Frames(int32_t sprite) {
    std::vector<datafile::PackerImage> frames;
    std::string error;
    EXPECT_TRUE(assetpack::Pictures_Draw(inventory.sprites[size_t(sprite)], *bold, &frames, &error))
        << error;
    return frames;
  }

  static const uint8_t* Pixel(const datafile::PackerImage& image, int32_t x, int32_t y) {
    return &image.rgba[(size_t(y) * image.width + x) * 4];
  }

  std::unique_ptr<assetpack::Typeface> bold;
  assets::Inventory inventory = assets::Inventory_Game();
};

// Signed distance of a point from a convex polygon's edges: positive inside.
double Inside(const Point2* corners, int32_t n, double x, double y) {
  double nearest = 1e9;
  for (int32_t i = 0; i < n; ++i) {
    const Point2 a = corners[i], b = corners[(i + 1) % n];
    const double ex = b.x - a.x, ey = b.y - a.y, length = std::hypot(ex, ey);
    // Corners run clockwise on screen (y down): inside lies to the right.
    nearest = std::min(nearest, ((x - a.x) * ey - (y - a.y) * ex) / length * -1.0);
  }
  return nearest;
}

TEST_F(PicturesTest, CellFacesFillTheSummitHexagonAndNothingElse) {
  const auto frames = Frames(16);
  ASSERT_EQ(frames.size(), 4u);
  Point2 corners[6];
  assetpack::Pictures_CellHexagon(66, 38, corners);
  // The hexagon's corners sit on the board's summits around the centre.
  EXPECT_DOUBLE_EQ(corners[1].x - 33.5, -13);
  EXPECT_DOUBLE_EQ(corners[2].x - 33.5, 12);
  EXPECT_DOUBLE_EQ(corners[0].y - 19.5, -1);
  for (int32_t f = 0; f < 3; ++f) {
    for (int32_t y = 0; y < 38; ++y) {
      for (int32_t x = 0; x < 66; ++x) {
        const double d = Inside(corners, 6, x + 0.5, y + 0.5);
        const uint8_t alpha = Pixel(frames[size_t(f)], x, y)[3];
        if (d > 1.0) {
          ASSERT_EQ(alpha, 255) << "frame " << f << " at " << x << ", " << y;
        } else if (d < -1.0) {
          ASSERT_EQ(alpha, 0) << "frame " << f << " at " << x << ", " << y;
        }
      }
    }
  }
}

TEST_F(PicturesTest, HoverOutlineIsClearInsideAndInkedAtItsRim) {
  const auto frames = Frames(16);
  const datafile::PackerImage& outline = frames[3];
  EXPECT_EQ(Pixel(outline, 33, 19)[3], 0);
  EXPECT_EQ(Pixel(outline, 20, 19)[3], 0);
  EXPECT_EQ(Pixel(outline, 33, 1)[3], 255);   // top edge
  EXPECT_EQ(Pixel(outline, 33, 36)[3], 255);  // bottom edge
  EXPECT_EQ(Pixel(outline, 0, 0)[3], 0);      // outside the corner
}

// The controls show through holes of their own shapes, and the panel stays
// opaque over 1 px each side of every hole's edge: the controls' smoothed
// rims lie under it, and nothing beside a control shows.
TEST_F(PicturesTest, PanelIsClearInsideItsControlsAndOpaqueOverTheirEdges) {
  const auto frames = Frames(8);
  const datafile::PackerImage& panel = frames[0];
  const double ox = 100, oy = 20;
  // The arrows' boxes, 20 x 24 around their centres.
  for (int32_t i = 0; i < 2; ++i) {
    const double cx = ox + assetpack::kPanelCutouts[i].x, cy = oy + assetpack::kPanelCutouts[i].y;
    for (int32_t y = int32_t(cy - 14); y < int32_t(cy + 14); ++y) {
      for (int32_t x = int32_t(cx - 12); x < int32_t(cx + 12); ++x) {
        // Pixels from the box's edge, inside positive; the corners are
        // rounded, so only the straight stretches are held to the rule.
        const double d = std::min({x + 0.5 - (cx - 10), cx + 10 - x - 0.5, y + 0.5 - (cy - 12),
                                   cy + 12 - y - 0.5});
        const bool corner = std::abs(x + 0.5 - cx) > 6 && std::abs(y + 0.5 - cy) > 8;
        const uint8_t alpha = Pixel(panel, x, y)[3];
        if (d > 2.0 && !corner) {
          ASSERT_EQ(alpha, 0) << "arrow " << i << " at " << x << ", " << y;
        }
        if (std::abs(d) < 1.0) {
          ASSERT_EQ(alpha, 255) << "arrow " << i << " at " << x << ", " << y;
        }
      }
    }
  }
  // The buttons' hexagons, 66 x 38 around their centres.
  Point2 hexagon[6];
  assetpack::Pictures_CellHexagon(66, 38, hexagon);
  for (int32_t i = 2; i < 4; ++i) {
    const double dx = ox + assetpack::kPanelCutouts[i].x - 33;
    const double dy = oy + assetpack::kPanelCutouts[i].y - 19;
    Point2 moved[6];
    for (int32_t k = 0; k < 6; ++k) moved[k] = {hexagon[k].x + dx, hexagon[k].y + dy};
    for (int32_t y = 0; y < 200; ++y) {
      for (int32_t x = 0; x < 200; ++x) {
        const double d = Inside(moved, 6, x + 0.5, y + 0.5);
        const uint8_t alpha = Pixel(panel, x, y)[3];
        // Their rim, drawn again on the panel, reaches 1.5 px in.
        if (d > 2.5) {
          ASSERT_EQ(alpha, 0) << "button " << i << " at " << x << ", " << y;
        }
        // A pixel reaches 0.71 px from its centre across a slanted edge.
        if (std::abs(d) < 0.75) {
          ASSERT_EQ(alpha, 255) << "button " << i << " at " << x << ", " << y;
        }
      }
    }
  }
  EXPECT_EQ(Pixel(panel, 100, 90)[3], 255);  // between the controls
  EXPECT_EQ(Pixel(panel, 20, 190)[3], 255);
}

// Pixels close to the label's colour, opaque.
int32_t InkPixels(const datafile::PackerImage& image, uint8_t r, uint8_t g, uint8_t b) {
  int32_t count = 0;
  for (size_t i = 0; i < image.rgba.size(); i += 4) {
    const int32_t d = std::abs(image.rgba[i] - r) + std::abs(image.rgba[i + 1] - g) +
                      std::abs(image.rgba[i + 2] - b);
    count += image.rgba[i + 3] > 200 && d < 40;
  }
  return count;
}

TEST_F(PicturesTest, EveryLabelLeavesInk) {
  const struct {
    int32_t sprite;
    uint8_t r, g, b;  // the label's colour
  } rows[] = {
      {0, 59, 38, 8}, {15, 255, 242, 199}, {17, 255, 242, 199}, {18, 59, 38, 8}, {22, 255, 242, 199},
  };
  for (const auto& row : rows) {
    const auto frames = Frames(row.sprite);
    const assets::SpriteAsset& asset = inventory.sprites[size_t(row.sprite)];
    for (size_t f = 0; f < frames.size(); ++f) {
      if (f >= asset.labels.size() || asset.labels[f].empty()) continue;
      EXPECT_GE(InkPixels(frames[f], row.r, row.g, row.b), 12)
          << "sprite " << row.sprite << " frame " << f << " \"" << asset.labels[f] << "\"";
    }
  }
}

TEST_F(PicturesTest, DigitsArePairwiseDifferent) {
  const auto digits = Frames(0);
  ASSERT_EQ(digits.size(), 10u);
  for (size_t a = 0; a < 10; ++a) {
    for (size_t b = a + 1; b < 10; ++b) EXPECT_NE(digits[a].rgba, digits[b].rgba) << a << " " << b;
  }
}

TEST(CanvasTest, PremultipliedWordsBecomeStraightRgba) {
  const struct {
    uint32_t argb;
    uint8_t rgba[4];
  } rows[] = {
      {0x00000000u, {0, 0, 0, 0}},
      {0xFF102030u, {0x10, 0x20, 0x30, 0xFF}},
      {0x80800000u, {255, 0, 0, 128}},  // half-transparent red
      {0x40201000u, {128, 64, 0, 64}},
  };
  for (const auto& row : rows) {
    uint8_t out[4];
    assetpack::Canvas_Unpremultiply(row.argb, out);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(out[i], row.rgba[i]) << std::hex << row.argb;
  }
}

TEST(CanvasTest, HalfTransparentRimPixelKeepsItsColour) {
  assetpack::Canvas canvas(16, 16);
  cairo_arc(canvas.Cr(), 8, 8, 5.3, 0, 2 * M_PI);
  cairo_set_source_rgb(canvas.Cr(), 1.0, 0.5, 0.0);
  cairo_fill(canvas.Cr());
  const std::vector<uint8_t> rgba = canvas.Rgba();
  int32_t rim = 0;
  for (size_t i = 0; i < rgba.size(); i += 4) {
    if (rgba[i + 3] < 64 || rgba[i + 3] > 192) continue;
    ++rim;
    EXPECT_EQ(rgba[i], 255);
    EXPECT_NEAR(rgba[i + 1], 128, 2);
    EXPECT_EQ(rgba[i + 2], 0);
  }
  EXPECT_GT(rim, 0);
}

}  // namespace
