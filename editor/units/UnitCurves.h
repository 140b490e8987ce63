#pragma once

#include "dsp/rack/BayParamValues.h"
#include "dsp/rack/MultibandBay.h"
#include "dsp/rack/RackSlotParams.h"
#include "dsp/rack/SaturationBay.h"
#include "processor/EditorServices.h"

#include <array>

/** What the unit screen draws of the unit in a bay, computed from one snapshot of the
    bay's settings: the static level curve of a compressor, limiter, clipper or saturator,
    the Multiband kind's band curves, and the Saturation kind's transfer curve and the
    harmonics it adds to a test tone. The frequency responses live in UnitResponses.h.
    Pure functions of the snapshot; message thread. */
namespace unitcurves
{
    /** The bay's settings for one repaint. Every plain value is read once, with missing
        parameters reading 0 and non-finite or out-of-range ones taken to the nearest end
        of the parameter's range (NaN to its default), then converted into the kind's
        parameter block exactly as the rack pass converts it for the engine; the other
        kinds' blocks keep their defaults. */
    struct Snapshot
    {
        int kind = 0;
        double rate = 48000.0;        // the processor's rate, or 48000 while it has none
        double bayRate = 0.0;         // the rate the bay's engines were prepared at; 0 unprepared
        std::array<float, bayParamSuffixCount> values {};   // the sanitised plain values
        RackSlotParams params;
        SaturationChoiceParams saturation;
        MultibandChoiceParams multiband;

        /** A plain value by suffix; 0 for a suffix no bay parameter has. */
        float value (const char* suffix) const noexcept;
    };

    /** A snapshot from a bay's live values. */
    Snapshot takeSnapshot (const BayParamValues& bay, int kind, double currentRate, double bayRate) noexcept;
    /** The snapshot of a processor's bay (0..7; others give an empty bay). */
    Snapshot takeSnapshot (const EditorServices& processor, int bay);

    /** True for every kind: each level curve the screen draws is modelled. */
    bool hasLevelCurveModel (int kind) noexcept;

    /** The output level in dB for an input level in dB of the kind's static curve. */
    double levelCurveAt (const Snapshot& snapshot, double inputDb) noexcept;

    /** The SK-1's level curve from its table (saturation 0..1, input level dB). */
    double sk1LevelAt (double saturation, double inputDb) noexcept;

    /** Multiband: the band's (0..3) linear gain from fourth-order crossover terms. */
    float multibandBandResponse (int band, double frequency, const float (&crossovers)[3], double rate) noexcept;
    /** Multiband: band n (0..3) in dB with the band's gain offset: 20 log10 (max (1e-6, g)) + offset. */
    double multibandBandLevelDb (const Snapshot& snapshot, int band, double frequency, double offsetDb) noexcept;

    /** Saturation: the output for one input sample. */
    float saturationTransfer (const Snapshot& snapshot, float x) noexcept;
    /** Saturation: the transfer curve at 161 inputs from -1 to +1. */
    std::array<float, 161> saturationCurve (const Snapshot& snapshot) noexcept;

    /** The 256-sample test tone (one sine period at 0.5) through the Saturation, and the
        levels of its first ten harmonics (h[0] the fundamental). */
    struct ToneAnalysis
    {
        std::array<float, 256> tone {};
        std::array<double, 10> harmonics {};

        /** Harmonic n (0..9) relative to the fundamental (floored at 1e-6) in dB, -80..0. */
        double barDb (int n) const noexcept;
    };
    ToneAnalysis analyseTestTone (const Snapshot& snapshot) noexcept;
}
