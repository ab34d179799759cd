// The display and window families of the graphics builtin group.
#pragma once

// display_get_width ... display_set_windows_alternate_sync, then
// draw_enable_drawevent.
void Display_RegisterFunctions();
// window_set_fullscreen ... window_views_mouse_set.
void Window_RegisterControlFunctions();
