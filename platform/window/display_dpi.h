// The screen's pixels per inch as the display reports them.
#pragma once

// False (outputs untouched) when no display is open or it reports none.
bool PlatWindow_GetDisplayDpi(float* x, float* y);
