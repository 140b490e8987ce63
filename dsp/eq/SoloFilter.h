#pragma once

#include "dsp/eq/BiquadTypes.h"

/** The band solo's filter as the listener hears it. A change of what is heard alone
    (solo on or off, another band, another shape or slope) crossfades over 20 ms from the
    filter that played to the new one, which starts from rest, instead of switching at
    once: a switch feeds the new sections the old ones' memories, or cuts the signal
    mid-wave, and clicks far above the music. A move of the same filter (its band's
    frequency and Q gliding) takes the new sections over the running memories, a small
    step at a time. A design made before any audio ran since prepare is heard at once.

    Two filters of up to 8 sections, transposed direct form II in double precision, each
    with a memory per channel and section. */
class SoloFilter
{
public:
    static constexpr int maxSections = 8;

    /** Fade length for the rate; silent, nothing designed (message thread or prepare). */
    void prepare (double sampleRate) noexcept;

    /** Whether the next design starts a crossfade rather than waiting: false while one
        runs (the caller keeps its new design for later). */
    bool canRestart() const noexcept { return fadeLeft == 0; }

    /** A new filter: `on` false passes the signal. With restart it crossfades from the
        filter heard so far (when one is heard and a fade may start); otherwise the
        sections replace the current ones under their memories. Either way it ends a
        narrowing (below). */
    void design (bool on, const BiquadCoeffs* sections, int count, bool restart) noexcept;

    /** The filter heard so far goes on, and `sections` join it in series from rest, faded
        in over a crossfade: until the next design the solo passes only what both the old
        filter and the new sections pass. Narrowed again, the new sections take the place
        of those joined before (none: the old filter alone). Nothing changes while a fade
        runs. */
    void narrow (const BiquadCoeffs* sections, int count) noexcept;

    /** Sections joined by narrow and not yet ended by a design. */
    bool narrowed() const noexcept { return narrowedCount > 0; }

    /** In place, on one or two channels; passes the signal while idle. Called for every
        sub-block, so that it knows when audio runs. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    /** Both filters' memories back to rest and any crossfade over, the designs kept: the
        signal they heard is gone (a phase-mode switch's silence), and from rest the two
        filters of a fade would both start on the same audio, so the new one alone is
        what the fade would end on. */
    void clearMemories() noexcept;

    /** Nothing heard alone and no fade running: process would pass the signal. */
    bool idle() const noexcept { return ! current.on && fadeLeft == 0; }

    /** The length of a crossfade, in samples. */
    int fadeSamples() const noexcept { return fadeLength; }

private:
    // A design's sections, and as many again joined by narrow.
    static constexpr int chainSections = 2 * maxSections;

    struct Filter
    {
        bool on = false;
        int count = 0;
        BiquadCoeffs sections[chainSections] {};
        SectionState states[2][chainSections] {};

        double run (int channel, double x) noexcept;
        void clear() noexcept;
    };

    Filter current, previous;
    int fadeLeft = 0, fadeLength = 960;
    int narrowedCount = 0;
    bool primed = false;
};
