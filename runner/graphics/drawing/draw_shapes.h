// Immediate-mode shapes: each appends its vertices to the batch at once,
// untextured (the white texture), at the current draw depth. Colours are
// 0xBBGGRR and take the draw alpha; the pixel offsets are added where each
// shape says.
#pragma once

#include <cstdint>

void Draw_Point(float x, float y);
void Draw_PointColour(float x, float y, uint32_t colour);
void Draw_Line(float x1, float y1, float x2, float y2);
void Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2);
// A quad along the line; nothing for a line of no length.
void Draw_LineWidth(float x1, float y1, float x2, float y2, float width);
void Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t colour1,
                          uint32_t colour2);
// Corner colours top-left, top-right, bottom-right, bottom-left; the pixel
// offset goes to the second corner only.
void Draw_Rectangle(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3,
                    uint32_t c4, bool outline);
void Draw_RectangleCurrentColour(float x1, float y1, float x2, float y2, bool outline);
void Draw_RoundRectGradient(float left, float top, float right, float bottom, float xradius,
                            float yradius, uint32_t centre_colour, uint32_t edge_colour,
                            bool outline);
void Draw_RoundRect(float x1, float y1, float x2, float y2, float xradius, float yradius,
                    bool outline);
void Draw_RoundRectColour(float x1, float y1, float x2, float y2, float xradius, float yradius,
                          uint32_t colour1, uint32_t colour2, bool outline);
void Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline);
void Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1,
                         uint32_t c2, uint32_t c3, bool outline);
void Draw_EllipseGradient(float x1, float y1, float x2, float y2, uint32_t centre_colour,
                          uint32_t edge_colour, bool outline);
void Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline);
void Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t colour1,
                        uint32_t colour2, bool outline);
void Draw_Circle(float x, float y, float r, bool outline);
void Draw_CircleColour(float x, float y, float r, uint32_t colour1, uint32_t colour2,
                       bool outline);
void Draw_Arrow(float x1, float y1, float x2, float y2, float size);
void Draw_Button(float x1, float y1, float x2, float y2, bool up);
// Direction 1 shrinks from the left, 2 toward the top, 3 from the top, any
// other toward the left.
void Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t back_colour,
                    uint32_t min_colour, uint32_t mid_colour, uint32_t max_colour,
                    int32_t direction, bool show_back, bool show_border);
