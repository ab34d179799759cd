// The pointer over a window that moved or changed size under it. The X
// server reports no motion then, and SDL goes on taking the pointer to be
// at the place in the window where it last saw it: its button events carry
// that place, and leaving full screen puts the pointer back there.
#pragma once

// Asks the window system where the pointer is in the window now and, when
// SDL last saw it elsewhere, sends the window a motion event to that place,
// which the pump hands to the window procedure as any other. Nothing
// happens on video drivers other than X11's, or with the pointer on
// another screen.
void Window_FollowPointer();
