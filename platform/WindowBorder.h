#pragma once

/** Asks the window system to draw no coloured border around a top-level window.
    Windows' desktop window manager has a call for that; X11 has no counterpart, so on
    Linux the request is only counted and nothing is called. */
void requestNoWindowBorderColour (void* nativeWindowHandle);

/** How many requests this process has made, for checks that each window asks once. */
int noWindowBorderColourRequests();
