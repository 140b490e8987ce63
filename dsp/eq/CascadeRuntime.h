#pragma once

#include "dsp/eq/BiquadTypes.h"

#include <array>
#include <cstdint>

/** Several stereo bands' cascades run as one chain, sample by sample: every section of
    every band in the chain advances on a sample before the next sample starts, left and
    right in the two lanes of one vector, in double precision, so a band costs what its
    sections' arithmetic costs and nothing reloads per band. The chain is filled afresh
    for each run (coefficients and states copied in from the bands' own records) and its
    states are copied back out afterwards.

    A band can move its coefficients linearly across a run of m samples, from a previous
    design to its current one (sample j uses w = (j + 1) / m), as the band stage does
    within a sub-block.

    The arithmetic is the band stage's transposed direct form II. The plain path does
    exactly the reference's operations in the reference's order; where the CPU has
    fused multiply-add the chain uses it (chosen at run time), which differs from the
    reference only by rounding; with 256-bit vectors two neighbouring sections of the
    wavefront share one vector, with the same arithmetic per section, and a chain that
    does not move runs in segments of eight sections whose states stay in registers. */
struct CascadeRuntime
{
    static constexpr int maxBands = 100;
    static constexpr int maxSections = maxBands * BiquadCascade::maxSections;
    static constexpr int maxRun = 64;

    /** Two neighbouring sections' coefficients (sections 2k and 2k + 1), each repeated
        for both lanes: lanes 0 and 1 belong to the even section, lanes 2 and 3 to the odd. */
    struct alignas (32) Coefficients
    {
        double b0[4], b1[4], b2[4], a1[4], a2[4];
    };

    /** Two neighbouring sections' states, left and right side by side, in the same lanes. */
    struct alignas (32) State
    {
        double s1[4], s2[4];
    };

    /** Which lanes a band filters: both, or only the first or only the second (the
        other lane passes through it unchanged). */
    enum class Channels : std::uint8_t { both, first, second };

    struct Band
    {
        std::int32_t first = 0, count = 0;
        Channels channels = Channels::both;
    };

    static constexpr int maxPairs = maxSections / 2;

    std::array<Band, maxBands> bands {};
    std::array<Coefficients, maxPairs> to {}, from {};
    std::array<State, maxPairs> states {}, saved {};
    std::array<std::uint8_t, maxSections> moves {};   // per section: its band moves
    std::array<State, maxPairs + 1> pipe {};           // the wavefront's values between sections

    /** Samples per pass of a chain that does not move, held in double between its segments. */
    static constexpr int wideRun = 256;
    static constexpr int shortestWideRun = 32;
    alignas (32) std::array<double, 2 * wideRun> work {};
    int bandCount = 0, sectionCount = 0, movingSections = 0;

    /** Whether the lanes carry mid and side: process() splits its left and right input
        into them and joins them again at its output. */
    bool midSide = false;

    /** Forces the plain path (for the tests that compare both), the fused one on two
        lanes only (to compare the 256-bit segments with it), the segments as CPUs
        without AVX-512 run them, or lets the run pick. */
    enum class Path { automatic, plain, fused, fusedNarrow, fusedWithoutAvx512 };
    Path path = Path::automatic;

    /** No band in the chain; its lanes carry left and right, or mid and side. */
    void clear (bool midSideLanes = false) noexcept
    {
        bandCount = sectionCount = movingSections = 0;
        midSide = midSideLanes;
    }

    /** Appends a band with its design (and, when `previous` is given, the design it moves
        from, which must have as many sections) and its two lanes' states (a lane the band
        does not filter reads and keeps none). Returns the band's index in the chain, or -1
        when the chain is full. */
    int add (const BiquadCascade& design, const BiquadCascade* previous, const SectionState* left,
             const SectionState* right, Channels channels = Channels::both) noexcept;

    /** Runs every band of the chain over numSamples stereo samples in place (at most
        maxRun). rampLength is the m of a moving band's w = (j + 1) / m. */
    void process (float* left, float* right, int numSamples, int rampLength) noexcept;

    /** Runs one band of the chain alone over double samples in place, in the chain's
        lanes (mid and side already split when it carries them). */
    void processBand (int band, double* left, double* right, int numSamples, int rampLength) noexcept;

    /** One stereo band of one section over left and right, as a chain holding only it
        runs it (the same operations, so the same samples and states), straight from
        and back to the band's own states: for a band that runs by itself each sub-block,
        with no chain to fill. Moving from `previous` when given (as add()). */
    static void processOneSection (const BiquadCoeffs& design, const BiquadCoeffs* previous, SectionState& leftState,
                                   SectionState& rightState, float* left, float* right, int numSamples, int rampLength) noexcept;

    /** processOneSection with the recursion ordered so that each sample waits on the last
        output through one multiply-add (the input terms and the older output's first), where
        the CPU has fused multiply-add: the same section moving the same way, within
        rounding of it (not bit for bit), and the states it leaves in the same form. A
        section alone is bound by that wait, which the order halves. Elsewhere it is
        processOneSection. */
    static void processOneSectionAhead (const BiquadCoeffs& design, const BiquadCoeffs* previous, SectionState& leftState,
                                        SectionState& rightState, float* left, float* right, int numSamples,
                                        int rampLength) noexcept;

    /** Copies a band's states back out to the records of the lanes it filters. */
    void readStates (int band, SectionState* left, SectionState* right) const noexcept;

    /** Whether every state of the band (or of the whole chain) is finite and at most
        `bound` in magnitude. */
    bool bandStatesWithin (int band, double bound) const noexcept;
    bool statesWithin (double bound) const noexcept;

    /** Clears a band's states. */
    void clearBand (int band) noexcept;

    /** Keeps a copy of every state, and goes back to it. */
    void saveStates() noexcept;
    void restoreStates() noexcept;

    /** Whether this CPU runs the fused multiply-add path, and the one that also runs
        two sections in one 256-bit vector. */
    static bool fusedAvailable() noexcept;
    static bool wideAvailable() noexcept;
};
