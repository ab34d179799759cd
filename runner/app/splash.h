// The start-up image "splash.png" from the bundle, fitted into the window
// with its aspect kept, for the first frames of start-up.
#pragma once

#include <cstdint>

// The part of the window the image covers, as fractions of its width and
// height (the whole window when either height is 0).
struct SplashSpan {
  float left, right, top, bottom;
};
SplashSpan Splash_Span(int32_t window_width, int32_t window_height, int32_t image_width,
                       int32_t image_height);

// Frame n >= 0: draws the image over its span (the file and its texture are
// made on the first call and kept); every call after the first then waits
// 500 ms through the main loop's clock. Nothing without the file. Negative
// n: the file and the texture are released.
void Splash_Draw(int32_t n);
