#pragma once

// The X error handler that a JUCE application installs, for test and benchmark programs
// that open windows on a bare virtual display. Header only; no test framework.

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX
#include <dlfcn.h>
#endif

namespace editortest
{
    /** A bare virtual display has no window manager, so some atoms JUCE sets do not exist;
        a JUCE application ignores the X errors that follow, a test program would die of
        them. This installs the same forgiving handler (once; no effect off Linux). */
    inline void tolerateXErrors()
    {
#if JUCE_LINUX
        static const bool installed = []
        {
            juce::ignoreUnused (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay());   // opens the display
            using Handler = int (*) (void*, void*);
            using SetHandler = Handler (*) (Handler);
            if (auto* lib = dlopen ("libX11.so.6", RTLD_NOW | RTLD_NOLOAD))
                if (auto set = reinterpret_cast<SetHandler> (dlsym (lib, "XSetErrorHandler")))
                    set ([] (void*, void*) { return 0; });
            return true;
        }();
        juce::ignoreUnused (installed);
#endif
    }
}
