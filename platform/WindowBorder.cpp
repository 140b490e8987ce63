#include "platform/WindowBorder.h"

#include <atomic>

namespace
{
    std::atomic<int> requests { 0 };
}

void requestNoWindowBorderColour (void* nativeWindowHandle)
{
    // X11 draws its frames in the window manager, which offers no such setting.
    (void) nativeWindowHandle;
    requests.fetch_add (1);
}

int noWindowBorderColourRequests()
{
    return requests.load();
}
