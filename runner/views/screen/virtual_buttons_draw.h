// Drawing the visible virtual buttons of the input layer.
#pragma once

// White rectangles, in window pixels through the GUI size and the
// application surface's place; nothing when no button is visible.
void IO_DrawVirtualButtons();
