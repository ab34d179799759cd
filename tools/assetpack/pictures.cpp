// The game's pictures. Shapes are cairo paths; labels are DejaVu Sans Bold
// glyphs through FreeType. Colours keep one palette: honey, wax, brown.
#include "tools/assetpack/pictures.h"

#include <cairo.h>

#include <cmath>

#include "tools/assetpack/canvas.h"
#include "tools/assetpack/typeface.h"

namespace assetpack {

// Each entry is an offset from the panel's origin. In the kPanel drawing, the first two become
// 20x24 rounded cut-outs and the last two 66x38 hexagon cut-outs.
const Point2 kPanelCutouts[4] = {{-44, 50}, {45, 50}, {0, 99.4}, {0, 148.8}};

namespace {

using assets::Picture;
using assets::SpriteAsset;

struct Rgb {
  double r, g, b;
};
constexpr Rgb kBrown{0.23, 0.15, 0.03};
constexpr Rgb kHoney{0.95, 0.71, 0.16};
constexpr Rgb kDeepHoney{0.85, 0.60, 0.10};
constexpr Rgb kWax{1.0, 0.95, 0.78};
constexpr Rgb kRim{0.69, 0.48, 0.06};
constexpr Rgb kButton{0.55, 0.35, 0.17};
constexpr Rgb kButtonLit{0.79, 0.54, 0.25};
constexpr Rgb kWhite{1, 1, 1};

void Source(cairo_t* cr, Rgb c, double alpha = 1.0) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// dx and dy shift the cell hexagon; the panel uses them to centre a 66x38 hexagon on a cut-out.
void HexagonPath(cairo_t* cr, int32_t w, int32_t h, double dx = 0, double dy = 0) {
  Point2 p[6];
  Pictures_CellHexagon(w, h, p);
  cairo_move_to(cr, p[0].x + dx, p[0].y + dy);
  for (int32_t i = 1; i < 6; ++i) cairo_line_to(cr, p[i].x + dx, p[i].y + dy);
  cairo_close_path(cr);
}

// A filled hexagon with a rim drawn inside its edge.
void Hexagon(Canvas& c, Rgb face, Rgb rim) {
  cairo_t* cr = c.Cr();
  cairo_save(cr);
  HexagonPath(cr, c.Width(), c.Height());
  Source(cr, face);
  cairo_fill_preserve(cr);
  // Clipping to the hexagon before stroking keeps only the inner half of the 3-px line, a 1.5-px
  // rim inside the edge. The restore then removes the clip.
  cairo_clip_preserve(cr);
  cairo_set_line_width(cr, 3.0);
  Source(cr, rim);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// The four arcs go clockwise from the top-right corner. The new sub-path keeps any earlier path
// from being joined to this one. r should be no more than half of w and of h.
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void Ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  // Cairo keeps the path in device space, so the scaled unit circle stays an ellipse after the
  // restore, and later fills and strokes are not scaled.
  cairo_scale(cr, rx, ry);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
}

// A bee facing right, centred on (cx, cy), body length 2 * rx; the wings
// beat with the angle.
void Bee(cairo_t* cr, double cx, double cy, double rx, double ry, double wing_angle,
         double alpha = 1.0) {
  // Wings behind the body, pale and see-through.
  for (double side : {-1.0, 1.0}) {
    cairo_save(cr);
    // Each wing pivots above the body, shifted slightly forward or back by its side. The base tilt
    // of 0.5 rad spreads the wings apart, and a larger wing_angle turns them back.
    cairo_translate(cr, cx - rx * 0.1 * side, cy - ry * 0.7);
    cairo_rotate(cr, side * 0.5 - wing_angle * side);
    Ellipse(cr, 0, -ry * 0.5, rx * 0.35, ry * 0.7);
    cairo_restore(cr);
    // Each wing is filled on its own, after the restore has dropped its transform.
    cairo_set_source_rgba(cr, 0.85, 0.93, 1.0, 0.7 * alpha);
    cairo_fill(cr);
  }
  Ellipse(cr, cx, cy, rx, ry);
  cairo_save(cr);
  // Clipping to the body keeps the stripes inside the ellipse. Because clip_preserve keeps the
  // path, the honey fill can use it.
  cairo_clip_preserve(cr);
  Source(cr, kHoney, alpha);
  cairo_fill(cr);
  for (double t : {-0.45, 0.0, 0.45}) {
    // There are three full-height stripes, each 0.24 rx wide, centred at -0.45, 0 and 0.45 rx from
    // the centre.
    cairo_rectangle(cr, cx + t * rx - rx * 0.12, cy - ry, rx * 0.24, 2 * ry);
  }
  Source(cr, kBrown, alpha);
  cairo_fill(cr);
  cairo_restore(cr);
  // Eye and sting.
  Ellipse(cr, cx + rx * 0.7, cy - ry * 0.2, rx * 0.1, rx * 0.1);
  cairo_set_source_rgba(cr, 0, 0, 0, alpha);
  cairo_fill(cr);
  // The sting is a triangle that reaches 0.25 rx behind the tail.
  cairo_move_to(cr, cx - rx, cy - ry * 0.15);
  cairo_line_to(cr, cx - rx * 1.25, cy);
  cairo_line_to(cr, cx - rx, cy + ry * 0.15);
  cairo_close_path(cr);
  cairo_fill(cr);
}

bool Label(Canvas& c, const Typeface& bold, const std::string& text, int32_t pixels, Rgb colour,
           double cx, double cy, const SpriteAsset& s, std::string* error) {
  if (text.empty()) return true;
  const TextBox box = bold.Measure(text, pixels);
  // The label needs a 1-px margin on each side horizontally and must fit the frame's full height.
  // Otherwise the sprite is refused and named in the error.
  if (box.Width() > c.Width() - 2 || box.Height() > c.Height()) {
    *error = "label \"" + text + "\" is wider than the frame of sprite " + s.name;
    return false;
  }
  bold.DrawCentred(c, text, pixels, cx, cy, colour.r, colour.g, colour.b);
  return true;
}

void Heart(cairo_t* cr, double cx, double cy, double size) {
  // The heart is two Bézier curves that run from the bottom point at cy + 0.45 size and meet at
  // the dip at cy - 0.25 size.
  cairo_move_to(cr, cx, cy + size * 0.45);
  cairo_curve_to(cr, cx - size * 0.9, cy - size * 0.1, cx - size * 0.45, cy - size * 0.75, cx,
                 cy - size * 0.25);
  cairo_curve_to(cr, cx + size * 0.45, cy - size * 0.75, cx + size * 0.9, cy - size * 0.1, cx,
                 cy + size * 0.45);
  cairo_close_path(cr);
}

void Honeycomb(cairo_t* cr, int32_t w, int32_t h, Rgb line, double alpha) {
  // The hexagons have radius 18: columns are 27 apart and rows 18 * sqrt(3), about 31.2, apart,
  // with odd columns shifted half a row. Starting at row -1 and running past w + r and h + r
  // covers the edges. Every hexagon goes into one path, which is stroked once.
  constexpr double r = 18.0;
  const double step_x = r * 1.5, step_y = r * std::sqrt(3.0);
  for (int32_t col = 0; col * step_x < w + r; ++col) {
    for (int32_t row = -1; row * step_y < h + r; ++row) {
      const double cx = col * step_x, cy = row * step_y + (col % 2 ? step_y / 2 : 0);
      for (int32_t k = 0; k < 6; ++k) {
        const double a = k * M_PI / 3;
        (k == 0 ? cairo_move_to : cairo_line_to)(cr, cx + r * std::cos(a), cy + r * std::sin(a));
      }
      cairo_close_path(cr);
    }
  }
  cairo_set_line_width(cr, 1.5);
  Source(cr, line, alpha);
  cairo_stroke(cr);
}

bool DrawFrame(Canvas& c, const SpriteAsset& s, int32_t frame, const Typeface& bold,
               std::string* error) {
  cairo_t* cr = c.Cr();
  const double w = c.Width(), h = c.Height();
  // Frames beyond the sprite's labels get an empty label.
  const std::string label = size_t(frame) < s.labels.size() ? s.labels[size_t(frame)] : "";
  switch (s.picture) {
    case Picture::kBlank:
      return true;
    case Picture::kDigits:
      return Label(c, bold, label, 20, kBrown, w / 2, h / 2, s, error);
    case Picture::kColon:
      Ellipse(cr, w / 2, h / 2 - 4, 2, 2);
      Ellipse(cr, w / 2, h / 2 + 4, 2, 2);
      Source(cr, kBrown);
      cairo_fill(cr);
      return true;
    case Picture::kLife:
      Heart(cr, w / 2, h / 2 + 1, 14);
      cairo_set_source_rgb(cr, 0.85, 0.16, 0.18);
      cairo_fill_preserve(cr);
      cairo_set_line_width(cr, 1.0);
      Source(cr, kBrown);
      cairo_stroke(cr);
      return true;
    case Picture::kBee:
      Bee(cr, w / 2, h / 2 + 3, 9, 6, 0.0);
      return true;
    case Picture::kBeeFlying:
      // The wings turn a further 0.45 rad on each frame.
      Bee(cr, w / 2, h / 2 + 3, 11, 7, 0.45 * frame);
      return true;
    case Picture::kBeeHit: {
      // The struck bee tumbles and fades out.
      const double t = double(frame) / (s.frames - 1);
      cairo_translate(cr, w / 2, h / 2);
      cairo_rotate(cr, t * M_PI);
      Bee(cr, 0, 0, 11 * (1 - 0.5 * t), 7 * (1 - 0.5 * t), 0.0, 1.0 - 0.8 * t);
      return true;
    }
    case Picture::kArrow:
      RoundedRect(cr, 0, 0, w, h, 4);
      // Frame 1 is the lit state.
      Source(cr, frame == 1 ? kButtonLit : kButton);
      cairo_fill(cr);
      cairo_move_to(cr, w * 0.3, h * 0.25);
      cairo_line_to(cr, w * 0.75, h * 0.5);
      cairo_line_to(cr, w * 0.3, h * 0.75);
      cairo_close_path(cr);
      Source(cr, kWax);
      cairo_fill(cr);
      return true;
    case Picture::kToggle:
      RoundedRect(cr, 1, 1, w - 2, h - 2, 5);
      Source(cr, frame == 1 ? kButtonLit : kButton);
      cairo_fill(cr);
      // There are three bars 2.5 px high, 5 px apart from y = 8, inset 7 px on each side.
      for (int32_t i = 0; i < 3; ++i) cairo_rectangle(cr, 7, 8 + i * 5, w - 14, 2.5);
      Source(cr, kWax);
      cairo_fill(cr);
      return true;
    case Picture::kMute:
      RoundedRect(cr, 1, 1, w - 2, h - 2, 5);
      Source(cr, kButton);
      cairo_fill(cr);
      cairo_move_to(cr, 6, 11);
      cairo_line_to(cr, 10, 11);
      cairo_line_to(cr, 15, 6);
      cairo_line_to(cr, 15, 22);
      cairo_line_to(cr, 10, 17);
      cairo_line_to(cr, 6, 17);
      cairo_close_path(cr);
      Source(cr, kWax);
      cairo_fill(cr);
      cairo_set_line_width(cr, 2.0);
      if (frame == 1) {
        cairo_move_to(cr, 17, 10);
        cairo_line_to(cr, 23, 18);
        cairo_move_to(cr, 23, 10);
        cairo_line_to(cr, 17, 18);
        cairo_set_source_rgb(cr, 0.9, 0.2, 0.2);
      } else {
        // The sound waves are two arcs of radius 5 and 9, each spanning 45 degrees either side of
        // level. The new sub-path keeps the arcs from being joined by a line.
        cairo_arc(cr, 15, 14, 5, -M_PI / 4, M_PI / 4);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 15, 14, 9, -M_PI / 4, M_PI / 4);
      }
      cairo_stroke(cr);
      return true;
    case Picture::kFlag:
      cairo_rectangle(cr, 4, 2, 2, h - 3);
      Source(cr, kBrown);
      cairo_fill(cr);
      cairo_move_to(cr, 6, 3);
      cairo_line_to(cr, w - 1, 8);
      cairo_line_to(cr, 6, 13);
      cairo_close_path(cr);
      cairo_set_source_rgb(cr, 0.85, 0.16, 0.18);
      cairo_fill(cr);
      return true;
    case Picture::kCell:
      // Frames 0, 1 and 2 are solid cells in honey, wax and deep honey; frame 3 is only the
      // outline.
      if (frame == 3) {
        // The hover outline: a rim inside the edge, the face left clear.
        HexagonPath(cr, c.Width(), c.Height());
        // Only the inner 2 px of the 4-px stroke survive the clip, and the face stays transparent.
        cairo_clip_preserve(cr);
        cairo_set_line_width(cr, 4.0);
        Source(cr, kWhite);
        cairo_stroke(cr);
        return true;
      }
      Hexagon(c, frame == 0 ? kHoney : frame == 1 ? kWax : kDeepHoney, kRim);
      return true;
    case Picture::kFaces:
    case Picture::kFacesLit:
      // A frame with no label stays blank, without even a hexagon.
      if (label.empty()) return true;
      Hexagon(c, s.picture == Picture::kFaces ? kButton : kButtonLit, kBrown);
      return Label(c, bold, label, 14, kWax, w / 2, h / 2, s, error);
    case Picture::kCaptions:
      RoundedRect(cr, 0, 0, w, h, 8);
      Source(cr, kWax, 0.85);
      cairo_fill(cr);
      return Label(c, bold, label, 22, kBrown, w / 2, h / 2, s, error);
    case Picture::kBanner:
      RoundedRect(cr, 0, 0, w, h, 12);
      Source(cr, kBrown, 0.85);
      cairo_fill(cr);
      return Label(c, bold, label, 30, kWax, w / 2, h / 2, s, error);
    case Picture::kPanel: {
      RoundedRect(cr, 0, 0, w, h, 10);
      Source(cr, kWax);
      cairo_fill_preserve(cr);
      cairo_set_line_width(cr, 4.0);
      Source(cr, kRim);
      cairo_stroke(cr);
      if (!Label(c, bold, "Difficulty", 14, kBrown, w / 2, 12 + s.y_origin, s, error)) return false;
      // The controls stand under the panel and show through cut-outs of
      // their own shapes. The wax goes back over 1.5 px each side of every
      // cut-out's edge, so the controls' smoothed rims stay under the
      // panel: a hole any wider shows the board behind them.
      cairo_set_line_width(cr, 3.0);
      for (int32_t i = 0; i < 4; ++i) {
        // Each cut-out is centred at the panel's origin plus its offset.
        const double cx = s.x_origin + kPanelCutouts[i].x, cy = s.y_origin + kPanelCutouts[i].y;
        if (i < 2) {
          RoundedRect(cr, cx - 10, cy - 12, 20, 24, 4);
        } else {
          // Shifting by half of 66x38 centres the hexagon on (cx, cy).
          HexagonPath(cr, 66, 38, cx - 33, cy - 19);
        }
        // CLEAR makes the inside transparent. The path is kept so the wax stroke can follow the
        // same edge.
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_fill_preserve(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        Source(cr, kWax);
        if (i < 2) {
          cairo_stroke(cr);
          continue;
        }
        // The buttons' rim, which the wax covers, drawn again as they draw it.
        cairo_stroke_preserve(cr);
        cairo_save(cr);
        cairo_clip_preserve(cr);
        Source(cr, kBrown);
        cairo_stroke(cr);
        cairo_restore(cr);
      }
      return true;
    }
    case Picture::kMenuBackdrop:
    case Picture::kBoardBackdrop: {
      // The sky is a vertical gradient from pale yellow at the top to honey at the bottom. Cairo's
      // source keeps its own reference, so the pattern can be destroyed right after it is painted.
      cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
      cairo_pattern_add_color_stop_rgb(sky, 0, 0.99, 0.86, 0.47);
      cairo_pattern_add_color_stop_rgb(sky, 1, 0.95, 0.71, 0.16);
      cairo_set_source(cr, sky);
      cairo_paint(cr);
      cairo_pattern_destroy(sky);
      Honeycomb(cr, c.Width(), c.Height(), kWax, 0.35);
      if (s.picture == Picture::kBoardBackdrop) {
        // The band under the lives, the clock and the counter: wax, so the
        // brown digits (the same sprite as on opened cells) read clearly,
        // and opaque, so the honeycomb behind it takes no contrast away.
        cairo_rectangle(cr, 0, 0, w, 38);
        Source(cr, kWax);
        cairo_fill(cr);
        cairo_rectangle(cr, 0, 38, w, 2);
        Source(cr, kRim);
        cairo_fill(cr);
        return true;
      }
      if (!Label(c, bold, "Hex Bees", 40, kBrown, w / 2, 36, s, error)) return false;
      if (!Label(c, bold, "Difficulty", 14, kBrown, 173, 228, s, error)) return false;
      return Label(c, bold, "Best time", 14, kBrown, 404, 228, s, error);
    }
  }
  return true;
}

}  // namespace

// With width 66 and height 38, the origin is (33.5, 19.5). The left corner is then (-0.5, 18.5),
// the top corners (20.5, 0.5) and (45.5, 0.5), and the right corner (66.5, 18.5). The top and
// bottom edges keep their fixed 13 and 12 px offsets at any width.
void Pictures_CellHexagon(int32_t width, int32_t height, Point2 corners[6]) {
  // The corners the board's hover test uses, relative to the origin.
  const double ox = width / 2 + 0.5, oy = height / 2 + 0.5;
  const double x_left = -width / 2.0 - 1, x_right = width / 2.0;
  const double y_top = -height / 2.0, y_center = -1, y_bottom = height / 2.0 - 1;
  corners[0] = {ox + x_left, oy + y_center};
  corners[1] = {ox - 13, oy + y_top};
  corners[2] = {ox + 12, oy + y_top};
  corners[3] = {ox + x_right, oy + y_center};
  corners[4] = {ox + 12, oy + y_bottom};
  corners[5] = {ox - 13, oy + y_bottom};
}

bool Pictures_Draw(const SpriteAsset& sprite, const Typeface& bold,
                   std::vector<datafile::PackerImage>* frames, std::string* error) {
  // The list is cleared so it holds only this sprite's frames. On a refusal, it keeps the frames
  // drawn before it.
  frames->clear();
  for (int32_t f = 0; f < sprite.frames; ++f) {
    // Each frame gets a fresh, transparent canvas, so no drawing, transform or clip from one frame
    // carries into the next.
    Canvas canvas(sprite.width, sprite.height);
    if (!DrawFrame(canvas, sprite, f, bold, error)) return false;
    frames->push_back({sprite.width, sprite.height, canvas.Rgba()});
  }
  return true;
}

}  // namespace assetpack
