#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/eq_display/HarmonicFinder.h"

#include <array>
#include <cstdint>
#include <vector>

class DisplayAnalyser;
class DisplayInput;
class DisplayModel;
struct DisplayShared;

/** The display's harmonics: while the HARMONICS module is placed and switched on, the
    notes of the input found at most every 33 ms, and the markers drawn over the
    analyser: a soft column under the trace and a dot on it per harmonic, the numbers of
    the set in focus, and a label box for the harmonic under the pointer. Also the hit
    test the pointer code asks and the press that puts a band on a harmonic.
    Message thread. */
class HarmonicMarkers
{
public:
    HarmonicMarkers (DisplayModel&, DisplayAnalyser&, DisplayInput&, DisplayShared&);
    /** Stops the processor's input ring: no display is left to read it. */
    ~HarmonicMarkers();

    // --- Frame update ---------------------------------------------------------------------
    /** Runs the search when due and moves the fades; true when the layer changed. */
    bool updateHarmonics (double nowMs, float dt);

    // --- Geometry and helpers -------------------------------------------------------------
    float harmonicX (float hz) const noexcept;
    float laneTop (int lane) const noexcept;
    float laneBottom (int lane) const noexcept;
    bool laneShowsAnalyser (int lane) const noexcept;
    /** The height of the drawn analyser trace of a lane at x (cached per frame). */
    float traceYAt (float x, int lane) const;
    /** Where a level sits when no trace is shown. */
    float levelToY (float hz, float levelDb) const noexcept;
    float harmonicVisibility (const HarmonicSet&, int h) const noexcept;
    float harmonicHalfWidth (const HarmonicSet&, int h, int most) const noexcept;
    int mostHarmonics() const noexcept { return std::clamp (settings.mostHarmonics, 2, 32); }

    // --- Pointer ----------------------------------------------------------------------------
    bool harmonicMarkerAt (juce::Point<float>, std::int32_t& set, std::int32_t& number) const;
    /** Selects the band already on the harmonic or creates a Q 8 Bell there; -1 none.
        created tells whether a band was made. */
    int pressHarmonic (std::int32_t set, std::int32_t number, juce::Point<float>, bool& created);

    // --- Paint ------------------------------------------------------------------------------
    void drawHarmonicsLayer (juce::Graphics&);
    void drawHarmonicLabel (juce::Graphics&);
    /** The label box's four cells: frequency, "H" and the number, level, the set's clarity. */
    static juce::StringArray labelCells (const HarmonicSet&, int number);

    // --- State ------------------------------------------------------------------------------
    HarmonicSettings settings;
    HarmonicFinder finder;
    float harmonicFade = 0.0f, harmonicLabelFade = 0.0f;
    double lastRunMs = 0.0;
    std::int32_t seenCount = 0;
    float idleSeconds = 0.0f;
    std::vector<float> samples;
    struct Label { std::int32_t set = -1, number = 0; } label;

private:
    DisplayModel& model;
    DisplayAnalyser& analyser;
    DisplayInput& input;
    DisplayShared& shared;
    mutable std::array<std::vector<float>, 2> traceCache;
    mutable std::array<bool, 2> traceValid {};
};

/** "st", "nd", "rd" or "th" for a positive number. */
juce::String ordinalSuffix (int n);
/** The label box's title: "FUNDAMENTAL" for the first harmonic, else "12th  HARMONIC". */
juce::String harmonicTitle (int n);
