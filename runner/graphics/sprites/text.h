// Text: the text state (current font, alignments, the default font), the
// splitting of a UTF-8 text into lines at line breaks and, given a width,
// at white space; measuring; and the four ways of drawing a text.
#pragma once

#include <cstdint>

class CFontBL;

struct TStringNode {
  TStringNode* next;
  uint32_t* line;  // inside the list's buffer, 0-terminated there
};

// The lines of one text; lines point into the one code-point buffer.
struct TStringList {
  TStringNode* head = nullptr;
  TStringNode* tail = nullptr;
  int32_t count = 0;
  uint32_t* buffer = nullptr;

  TStringList() = default;
  TStringList(const TStringList&) = delete;
  TStringList& operator=(const TStringList&) = delete;
  ~TStringList() { Clear(); }
  void Clear();
  void Append(uint32_t* line);
};

// Code points before the terminator.
int32_t StrLen32(const uint32_t* text);
bool GR_Text_IsWhiteSpace(uint32_t c);

// Fonts that do not exist select the default font (-1).
void GR_Text_SetFont(int32_t font);
int32_t GR_Text_GetFont();
// 1 and 2 are kept; anything else stores 0.
void GR_Text_SetHAlign(int32_t align);
void GR_Text_SetVAlign(int32_t align);
int32_t GR_Text_GetHAlign();
int32_t GR_Text_GetVAlign();
// Entries of compiled code: the text alignments (0 left or top, 1 centre
// or middle, 2 right or bottom).
void Draw_SetHAlign(int32_t align);
void Draw_SetVAlign(int32_t align);

// A negative width does not wrap. A null text leaves the list as it is.
void GR_Text_SplitLines(const char* text, int32_t width, TStringList* list);
int32_t GR_Text_Width(const char* text, int32_t separation, int32_t width);
// A negative separation stands for the font's line height.
int32_t GR_Text_Height(const char* text, int32_t separation, int32_t width);
void GR_Text_Draw(float x, float y, const char* text, int32_t separation, int32_t width);
void GR_Text_DrawColour(float x, float y, const char* text, int32_t separation, int32_t width,
                        uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
void GR_Text_DrawTransformed(float x, float y, const char* text, int32_t separation,
                             int32_t width, float xscale, float yscale, float angle);
void GR_Text_DrawTransformedColour(float x, float y, const char* text, int32_t separation,
                                   int32_t width, float xscale, float yscale, float angle,
                                   uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                   float alpha);

// The built-in font of the game's runtime generation, made once.
void GR_Text_EnsureDefaultFont();
CFontBL* Text_DefaultFont();
// Game end: default font and alignments, the draw colour and alpha.
void GR_Text_Reset();
// Shutdown: the default font goes too.
void GR_Text_Shutdown();
