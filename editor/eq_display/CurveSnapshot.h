#pragma once

#include "editor/eq_display/BandCurves.h"

#include <array>
#include <cstdint>

struct DisplayContext;

/** A size-free picture of the equaliser that miniatures draw without the display: the
    analyser trace, the summed response, each band's node and state, the 0 dB line and
    three decade marks, all on the plot rectangle normalised to 0..1 (x from the plot's
    left edge over its width, y from its top over its height; spectrum heights upwards
    from the plot's bottom). */
struct CurveThumb
{
    static constexpr int numBands = 100;
    static constexpr int columns = BandCurveTables::columns;

    std::array<float, columns> spectrum {};       // the analyser trace's height, 0 .. 0.9
    std::array<float, columns> curveX {}, curveY {};
    float zeroDbY = 0.5f;
    bool hasSpectrum = false;                     // the analyser was on and heard something
    std::uint64_t generation = 0;                 // counts every refresh and every 2D paint
    std::array<float, numBands> nodeX {}, nodeY {};
    /** 0 not in use, 1 active, 2 shown dimmed (off, its channel off, or all bypassed). */
    std::array<std::uint8_t, numBands> bandState {};
    std::int32_t usedCount = 0;
    float x10Hz = 0.0f, x100Hz = 0.0f, x1kHz = 0.0f;
    float snapshotRange = 25.0f;
};

/** Refreshes the display's snapshot and its band curve store (the curves the 3D view
    draws as curtains) for the current size, rate and bands. A display of 125 x 33 pixels
    or less leaves both as they are. */
void captureCurveSnapshot (DisplayContext&);
