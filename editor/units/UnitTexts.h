#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <functional>

struct Sx1Params;

/** Every text the unit screen paints, as pure functions of the kind and the bay's values,
    so that each can be checked without drawing. A value reader answers a bay parameter's
    plain value by suffix (0 for a suffix the bay lacks). */
namespace unittexts
{
    using ValueOf = std::function<float (const char* suffix)>;

    /** Fixed notation with n decimals. */
    juce::String fixed (double value, int decimals);
    /** At most six significant digits, no trailing zeros (180.25, 50, 0.5). */
    juce::String general (double value);

    /** The title over the screen. */
    juce::String title (int kind);
    /** The title of the meter panel of a compressor-layout kind. */
    juce::String laneTitle (int kind);
    /** The newest gain reduction (dB, positive) as the meter panel reads it: "-3.4 dB",
        "0.0 dB" up to 0.05 dB; the S / non-S splitter its S share instead ("S 100 %"). */
    juce::String reductionReadout (int kind, float reductionDb);

    /** The settings line over a transfer plot. */
    juce::String settingsLine (int kind, const ValueOf& value);
    /** The info line over a response graph. */
    juce::String infoLine (int kind, const ValueOf& value);
    /** The ten lines of the S / non-S splitter's panel. */
    std::array<juce::String, 10> sx1Lines (const Sx1Params& params, double sampleRate);

    /** A crossover's frequency: "2.50 kHz" from 1 kHz up, "180.25 Hz" below. */
    juce::String crossoverLabel (double hz);
    /** A band of the Multiband graph (n 1..4) with its reduction: "2   -3.4 dB". */
    juce::String bandLabel (int band, float reductionDb);

    /** The frequency grid labels: "1k" on the band graph, "1K" on a response graph. */
    juce::String bandGridLabel (int hz);
    juce::String responseGridLabel (int hz);
    /** A response graph's level label with its sign ("+6", "0", "-12"). */
    juce::String signedDbLabel (int db);

    /** What the transfer plot's threshold line, knee band and settings read for a kind:
        the threshold and knee in dB and the ratio. */
    struct Overlays
    {
        bool thresholdLine = false;
        float threshold = 0.0f, knee = 0.0f, ratio = 1.0f;
    };
    Overlays overlays (int kind, const ValueOf& value);

    /** The kinds of the compressor layout drawn as a frequency response. */
    bool drawsResponse (int kind) noexcept;
}
