#pragma once

// The tests' way to state a part's private state directly, where a test sets up a case
// that no call of the part's own interface reaches (a band edit in flight, no band
// selected, a card left open without a band).

#include "editor/look/BackgroundMedia.h"
#include "editor/shell/BandControls.h"
#include "editor/shell/SettingsMenu.h"

namespace editortest
{
    struct PartProbe
    {
        static int& selectedBand (BandControls& b) { return b.selected; }
        static bool& bandEditFlag (BandControls& b) { return b.bandEditFlag; }
        static double& lastBandEditMs (BandControls& b) { return b.lastBandEditMs; }
        static bool& bandCardOpen (BandControls& b) { return b.cardOpen; }
        static bool& bandCardOpenedByClick (BandControls& b) { return b.cardOpenedByClick; }
        static bool& appearanceDirty (SettingsMenu& m) { return m.appearanceChanged; }
        /** A holder said to show an image or a video without a file behind it. */
        static BackgroundMedia::Mode& mediaMode (BackgroundMedia& m) { return m.currentMode; }
    };
}
