#pragma once

#include "dsp/rack/ModuleKinds.h"

#include <cstdint>

struct RackSlotParams;

/** The editor's one row per rack kind: what the faceplate on the rack screen, the module
    browser and the unit screen show of a kind, beside the kind's own row in
    dsp/rack/RackKindList.h (its choice text, category and model code, engine and width).
    The faceplate's controls are the kind's layout (editor/rack/RackLayouts*.cpp); the
    rest is here. The table holds one row per ModuleKind, in kind order, and is checked
    at compile time (RackKindRows.cpp): a kind added to ModuleKind without its row, a row
    out of order or a row missing a field does not build. Plain data, static for the whole
    process. */
namespace rackkinds
{
    /** What the faceplate's display shows of the kind's gain reduction or level. Kinds with
        a display of their own (the RMS 160's backlit window, the Multiband's band bars)
        draw it by name and take `none`. */
    enum class Meter
    {
        none,
        needle,   // a needle meter
        ledBar,   // a horizontal row of LEDs, one per step of `ledSteps`
        lamp      // a lamp with its caption, glowing with the kind's heat
    };

    /** The layout of the unit screen (the screen keeps it as its number). */
    namespace unitlayouts
    {
        enum UnitLayout : int
        {
            none,         // the empty bay
            compressor,   // seven knob positions over a transfer plot or a response graph
            saturation,
            multiband
        };
    }
    using unitlayouts::UnitLayout;

    inline constexpr int knobPositions = 7;

    /** The LED thresholds (dB) of a bar, ending where `count` says. */
    struct LedSteps
    {
        const float* db;
        int count;
    };

    struct Faceplate
    {
        std::uint32_t face, ink, label;   // ARGB
        Meter meter;
        LedSteps ledSteps;         // the LED bar's steps; empty for other meters
        const char* lampCaption;   // "" for none
        float heatFullDb;          // the reduction (dB) at which the lamp glows fully; 0: the
                                   // lamp follows something else, or there is none
        const char* modelSuffix;   // the parameter that selects a model or a parameter set;
                                   // null for none
    };

    struct Unit
    {
        UnitLayout layout;
        const char* title;       // null: the model code and the category
        const char* laneTitle;   // the meter panel's title; null: "GAIN REDUCTION"
        bool kneeBand;           // the transfer plot shows the "c_knee" band
        bool thresholdLine;      // the transfer plot shows the threshold line
        bool drawsResponse;      // a frequency response instead of a transfer plot
    };

    /** The seven knob positions of a compressor-layout unit screen. A null suffix hides the
        position; a null label or help keeps the position's default. */
    struct KnobSet
    {
        const char* suffix[knobPositions];
        const char* label[knobPositions];
        const char* help[knobPositions];
    };

    /** The module browser's groups, each under its heading. */
    enum class BrowserGroup
    {
        compressors,
        colour
    };

    /** A group's heading ("COMPRESSORS", "COLOUR"). */
    const char* browserHeading (BrowserGroup) noexcept;

    struct Browser
    {
        int place;   // the place in the browser's list from 1; 0: never offered
        BrowserGroup group;
    };

    /** The output level (dB) of a kind's transfer plot for a steady 1 kHz tone at an input
        level (dB), from the bay's parameter block; the plot's curves (UnitCurves.h) read it.
        The result may be anything: the curve maps a value that is not finite to silence. */
    using LevelCurve = double (*) (const RackSlotParams& params, double inputDb) noexcept;

    struct KindRow
    {
        ModuleKind kind;
        Faceplate faceplate;
        Browser browser;
        Unit unit;
        KnobSet knobs;
        /** The kind's transfer plot, where its own curve has no case in levelCurveAt; null:
            the channel compressor's soft-knee curve. */
        LevelCurve levelCurve = nullptr;
    };

    /** The row of a kind; anything outside the kinds gives the empty bay's row. */
    const KindRow& row (int kind) noexcept;

    /** The kinds the module browser offers, in its order. */
    const ModuleKind* offeredKinds() noexcept;
    int offeredKindCount() noexcept;
}
