// The cascade chain against a plain double cascade run band after band, section after
// section, sample by sample: the plain path equal to it bit for bit, the fused path
// within -120 dB of the signal; its response against the analytic design; moving
// coefficients as the band stage moves them; silence and extreme input.

#include "dsp/eq/BandFilterDesign.h"
#include "dsp/eq/CascadeResponse.h"
#include "dsp/eq/CascadeRuntime.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <random>
#include <vector>

namespace
{
    struct Stereo
    {
        // Both channels must have the same length: the helpers below take the sample count from
        // left and index right with it.
        std::vector<float> left, right;
    };

    // One generator feeds both channels in turn, so left and right differ, and the same n and seed
    // give the same input again. Tests rely on this to hand equal samples to each path.
    Stereo noise (int n, unsigned seed)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> d (-0.5f, 0.5f);
        Stereo s { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
        for (int i = 0; i < n; ++i)
        {
            s.left[(size_t) i] = d (rng);
            s.right[(size_t) i] = d (rng);
        }
        return s;
    }

    /** A band of the reference: its design, the design it moves from (or none), its states. */
    struct ReferenceBand
    {
        BiquadCascade design;
        // Borrowed, so the design it points to must outlive the band. Sections are paired by
        // index, so it needs as many meaningful sections as the design has.
        const BiquadCascade* from = nullptr;
        // Start at zero and carry over from sample to sample. runReference leaves its final states
        // here, which some tests compare; a band used for a second reference run has to be zeroed
        // first.
        SectionState left[BiquadCascade::maxSections] {}, right[BiquadCascade::maxSections] {};
    };

    /** The plain cascade: in runs of m samples, sample j of a run at w = (j + 1) / m. */
    void runReference (std::vector<ReferenceBand>& bands, Stereo& s, int m)
    {
        const int n = (int) s.left.size();
        for (int i = 0; i < n; ++i)
        {
            // With m = 16 the first sample of a run has w = 1/16 and the last has w = 1, which is
            // the new design. The next run starts again at 1/16, so a moving band repeats its
            // whole move in each run.
            const double w = (double) (i % m + 1) / m;
            // The signal stays in double through all bands and is rounded to float once, on the
            // way out. Rounding between bands would break the bit for bit comparison with the
            // plain path.
            double a = s.left[(size_t) i], b = s.right[(size_t) i];
            for (auto& band : bands)
                for (int k = 0; k < band.design.count; ++k)
                {
                    BiquadCoeffs c = band.design.sections[(size_t) k];
                    if (band.from != nullptr)
                    {
                        const auto& f = band.from->sections[(size_t) k];
                        // All five coefficients move in a straight line from the old to the new.
                        // For example, b0 going from 1 to 2 is 1.25 at w = 0.25.
                        c = { f.b0 + (c.b0 - f.b0) * w, f.b1 + (c.b1 - f.b1) * w, f.b2 + (c.b2 - f.b2) * w,
                              f.a1 + (c.a1 - f.a1) * w, f.a2 + (c.a2 - f.a2) * w };
                    }
                    a = processSection (c, band.left[k], a);
                    b = processSection (c, band.right[k], b);
                }
            s.left[(size_t) i] = (float) a;
            s.right[(size_t) i] = (float) b;
        }
    }

    /** The chain over the same input, filled once and run in runs of m samples. */
    void runChain (CascadeRuntime& chain, const std::vector<ReferenceBand>& bands, Stereo& s, int m,
                   CascadeRuntime::Path path)
    {
        // The chain is shared between cases, so the bands of the previous call have to go before
        // this one's are added.
        chain.clear();
        chain.path = path;
        for (const auto& band : bands)
        {
            // The chain always starts from silence here, whatever states runReference has left in
            // the bands, so the order of the two calls does not matter.
            SectionState zero[BiquadCascade::maxSections] {};
            // A negative result means the band was not taken. Bands are added in order, and the
            // tests later read their states by that same position.
            ASSERT_GE (chain.add (band.design, band.from, zero, zero), 0);
        }
        const int n = (int) s.left.size();
        // The last piece may be shorter: 1536 samples in runs of 100 end with one of 36. The
        // length passed is then 36 while the run length stays 100, so weights keep the step of
        // 1/100.
        for (int start = 0; start < n; start += m)
            chain.process (s.left.data() + start, s.right.data() + start, std::min (m, n - start), m);
    }

    /** Error energy against signal energy, in dB. */
    double errorDb (const Stereo& got, const Stereo& want)
    {
        // Sums over both channels, so a fault in one of them is measured against the energy of the
        // two together.
        double e = 0.0, p = 0.0;
        for (size_t i = 0; i < want.left.size(); ++i)
        {
            e += std::pow ((double) got.left[i] - want.left[i], 2.0) + std::pow ((double) got.right[i] - want.right[i], 2.0);
            p += std::pow ((double) want.left[i], 2.0) + std::pow ((double) want.right[i], 2.0);
        }
        // Identical signals would ask for the logarithm of zero, so they return -400, below every
        // limit used here. A result of -120 dB means an error energy of 1e-12 of the signal's, or
        // one millionth in amplitude.
        return e <= 0.0 ? -400.0 : 10.0 * std::log10 (e / p);
    }

    struct ChainCase
    {
        // The slope is an index into the cut slope table, not a number of decibels: 1 stands for
        // 12 dB/oct, 3 for 24, 5 for 48 and 7 for 96. The gain is 0 for the cuts, notch, band pass
        // and all pass, which ignore it.
        const char* name;
        int shape, slope;
        double gainDb, q;
    };

    const ChainCase chainCases[] {
        { "Bell", 0, 1, 6.0, 1.0 },       { "Bell narrow cut", 0, 1, -12.0, 8.0 },
        { "Low shelf", 1, 1, 5.0, 0.7 },  { "High shelf", 2, 1, -5.0, 0.7 },
        { "Low cut 12", 3, 1, 0.0, 0.7 }, { "Low cut 48", 3, 5, 0.0, 0.7 },
        { "High cut 24", 4, 3, 0.0, 1.0 }, { "High cut 96", 4, 7, 0.0, 1.0 },
        { "Notch", 5, 1, 0.0, 4.0 },      { "Band pass", 6, 1, 0.0, 2.0 },
        { "Tilt shelf", 7, 1, 4.0, 1.0 }, { "Flat tilt", 8, 1, 6.0, 1.0 },
        { "All pass", 9, 1, 0.0, 1.0 },
    };
}

TEST (CascadeRuntime, MatchesThePlainCascadeForEveryShapeRateAndPlacement)
{
    // Turns off denormals on this thread for the reference and the chain alike, so fading states
    // are treated the same way in both and exact equality can hold.
    juce::ScopedNoDenormals noDenormals;
    // One chain serves all the cases, so anything clear() left behind from a longer cascade would
    // show as a mismatch in a shorter one.
    auto chain = std::make_unique<CascadeRuntime>();
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const auto& c : chainCases)
            for (double frequency : { 20.0, 1000.0, 20000.0 })
                for (int count : { 1, 3, 8 })
                {
                    SCOPED_TRACE (testing::Message() << c.name << " at " << frequency << " Hz, " << rate << " Hz, "
                                                     << count << " bands");
                    // `count` bands of the shape a third of an octave apart from the frequency down.
                    std::vector<ReferenceBand> bands ((size_t) count);
                    // Band b sits at the frequency times 2^(-b/3): from 1000 Hz, b = 3 lands on
                    // 500 Hz and b = 7 on about 198 Hz. Going down keeps the 20 kHz cases below
                    // half the sample rate at 44.1 kHz.
                    for (int b = 0; b < count; ++b)
                        bands[(size_t) b].design = designBandFilter (c.shape, rate, frequency * std::exp2 (-b / 3.0),
                                                                     c.gainDb, c.q, c.slope, nullptr);
                    // 2048 samples make 128 full runs of 16, so no short piece occurs here. Run
                    // lengths that leave a remainder are covered by the next test.
                    const auto input = noise (2048, 11u + (unsigned) count);
                    auto want = input;
                    runReference (bands, want, 16);

                    auto plain = input;
                    runChain (*chain, bands, plain, 16, CascadeRuntime::Path::plain);
                    EXPECT_EQ (plain.left, want.left);
                    EXPECT_EQ (plain.right, want.right);

                    auto fast = input;
                    runChain (*chain, bands, fast, 16, CascadeRuntime::Path::automatic);
                    // The automatic path may use fused multiply-adds, which round once where a
                    // separate multiply and add round twice, so it is held to a limit instead of
                    // to equality.
                    EXPECT_LT (errorDb (fast, want), -120.0);
                }
}

TEST (CascadeRuntime, RunLengthDoesNotChangeTheResult)
{
    auto chain = std::make_unique<CascadeRuntime>();
    std::vector<ReferenceBand> bands (12);
    // Shapes 0 to 4 in turn, spaced 0.8 octaves: band 0 is at 40 Hz and band 11 at about 17.8 kHz.
    // None has a design to move from, so the run length should decide nothing but how the work is
    // cut up.
    for (int b = 0; b < 12; ++b)
        bands[(size_t) b].design = designBandFilter (b % 5, 48000.0, 40.0 * std::exp2 (b * 0.8), 3.0, 1.2, 3, nullptr);
    const auto input = noise (1536, 5u);
    auto whole = input;
    runChain (*chain, bands, whole, 1536, CascadeRuntime::Path::automatic);
    // Not all of these divide 1536: runs of 7 leave 3 samples and runs of 100 leave 36, so the
    // short last piece is tested too.
    for (int m : { 1, 7, 16, 64, 100 })
    {
        auto pieces = input;
        runChain (*chain, bands, pieces, m, CascadeRuntime::Path::automatic);
        // Exact equality, although this is not the plain path: both sides take the automatic path,
        // and the states carried between calls must not depend on where the calls split.
        EXPECT_EQ (pieces.left, whole.left) << m;
        EXPECT_EQ (pieces.right, whole.right) << m;
    }
}

TEST (CascadeRuntime, MovingCoefficientsFollowTheBandStageInterpolation)
{
    auto chain = std::make_unique<CascadeRuntime>();
    const double rate = 48000.0;
    // Three bands, one of them moving: a bell gliding up in gain, a still low cut, a shelf moving in frequency.
    const auto bellFrom = designBandFilter (0, rate, 800.0, -6.0, 1.0, 1, nullptr);
    const auto shelfFrom = designBandFilter (2, rate, 5000.0, 4.0, 0.7, 1, nullptr);
    std::vector<ReferenceBand> bands (3);
    bands[0].design = designBandFilter (0, rate, 800.0, 6.0, 1.0, 1, nullptr);
    bands[0].from = &bellFrom;
    bands[1].design = designBandFilter (3, rate, 60.0, 0.0, 0.7, 3, nullptr);
    bands[2].design = designBandFilter (2, rate, 5200.0, 4.0, 0.7, 1, nullptr);
    bands[2].from = &shelfFrom;
    // Coefficients move section by section, so both ends of a move need the same section count.
    // Stop here if a design ever changes that.
    ASSERT_EQ (bands[0].design.count, bellFrom.count);
    ASSERT_EQ (bands[2].design.count, shelfFrom.count);

    // The input below is exactly one run long, so each band makes its move once, as it would in a
    // single sub-block. The run of 5 also checks weights in steps of 1/5.
    for (int m : { 16, 5 })
    {
        const auto input = noise (m, 3u);
        auto want = input;
        runReference (bands, want, m);
        // The reference has advanced these states. Without the reset the second run length would
        // start its reference from old states while the chain starts from zero.
        for (auto& b : bands)
            for (int k = 0; k < BiquadCascade::maxSections; ++k)
                b.left[k] = b.right[k] = {};

        auto plain = input;
        runChain (*chain, bands, plain, m, CascadeRuntime::Path::plain);
        EXPECT_EQ (plain.left, want.left) << m;
        auto fast = input;
        runChain (*chain, bands, fast, m, CascadeRuntime::Path::automatic);
        EXPECT_LT (errorDb (fast, want), -120.0) << m;
    }
}

TEST (CascadeRuntime, OneSectionStraightOnItsStatesEqualsTheChainOfItAlone)
{
    // A band that runs by itself each sub-block skips filling a chain: its samples and
    // states must be what the chain of it alone leaves, bit for bit, moving or standing,
    // in runs of a sub-block, shorter ones and ones past the chain's weight blocks.
    auto chain = std::make_unique<CascadeRuntime>();
    const double rate = 48000.0;
    const auto from = designBandFilter (0, rate, 1000.0, -2.5, 1.5, 1, nullptr);
    const auto to = designBandFilter (0, rate, 1000.0, -3.0, 1.5, 1, nullptr);
    // processOneSection is given sections[0] alone, so a design with more sections would not be
    // the same filter as the chain's.
    ASSERT_EQ (from.count, 1);
    ASSERT_EQ (to.count, 1);
    for (bool moving : { false, true })
        for (int m : { 16, 7, 1, 33, 100 })
        {
            SCOPED_TRACE (testing::Message() << (moving ? "moving" : "still") << ", runs of " << m);
            std::vector<ReferenceBand> bands (1);
            bands[0].design = to;
            bands[0].from = moving ? &from : nullptr;
            // Twelve runs, so states pass from call to call eleven times. When moving, each run
            // goes from the old design to the new one again, on both sides of the comparison.
            const auto input = noise (m * 12, 9u + (unsigned) m);
            auto want = input;
            runChain (*chain, bands, want, m, CascadeRuntime::Path::automatic);
            SectionState wantLeft[BiquadCascade::maxSections] {}, wantRight[BiquadCascade::maxSections] {};
            // The chain keeps its states inside until they are read back; band 0 is the one band
            // added.
            chain->readStates (0, wantLeft, wantRight);

            auto got = input;
            // Here the caller owns the states: they start at zero like the chain's and are carried
            // through all the calls below.
            SectionState left {}, right {};
            const int n = (int) got.left.size();
            for (int start = 0; start < n; start += m)
                CascadeRuntime::processOneSection (to.sections[0], moving ? &from.sections[0] : nullptr, left, right,
                                                   got.left.data() + start, got.right.data() + start, std::min (m, n - start), m);
            EXPECT_EQ (got.left, want.left);
            EXPECT_EQ (got.right, want.right);
            EXPECT_EQ (left.s1, wantLeft[0].s1);
            EXPECT_EQ (left.s2, wantLeft[0].s2);
            EXPECT_EQ (right.s1, wantRight[0].s1);
            EXPECT_EQ (right.s2, wantRight[0].s2);
            // Guards the comparisons above, which would also pass if neither side had filtered
            // anything.
            EXPECT_NE (left.s1, 0.0);
        }
}

TEST (CascadeRuntime, OneSectionAloneMovingOrStillMatchesThePlainCascade)
{
    // A dynamic band's sub-blocks: one Bell section alone in the chain, moving in gain over
    // its run or standing, in runs of a sub-block and shorter: the plain path equal to the
    // reference bit for bit, every other path within -120 dB, and the states each leaves
    // as the reference leaves them.
    auto chain = std::make_unique<CascadeRuntime>();
    const double rate = 48000.0;
    const auto from = designBandFilter (0, rate, 1000.0, -2.5, 1.5, 1, nullptr);
    ASSERT_EQ (from.count, 1);
    for (bool moving : { false, true })
        for (int m : { 16, 7, 1 })
            for (auto path : { CascadeRuntime::Path::plain, CascadeRuntime::Path::fused, CascadeRuntime::Path::fusedNarrow,
                               CascadeRuntime::Path::fusedWithoutAvx512, CascadeRuntime::Path::automatic })
            {
                SCOPED_TRACE (testing::Message()
                              << (moving ? "moving" : "still") << ", runs of " << m << ", path " << (int) path);
                std::vector<ReferenceBand> bands (1);
                bands[0].design = designBandFilter (0, rate, 1000.0, -3.0, 1.5, 1, nullptr);
                bands[0].from = moving ? &from : nullptr;
                const auto input = noise (m * 40, 5u + (unsigned) m);
                auto want = input;
                // Also leaves the final reference states in bands[0], which the state checks at
                // the end use.
                runReference (bands, want, m);

                auto got = input;
                runChain (*chain, bands, got, m, path);
                // Equality is asked of the plain path alone, as the others may round differently
                // in the last bits.
                if (path == CascadeRuntime::Path::plain)
                {
                    EXPECT_EQ (got.left, want.left);
                    EXPECT_EQ (got.right, want.right);
                }
                EXPECT_LT (errorDb (got, want), -120.0);
                SectionState left[BiquadCascade::maxSections] {}, right[BiquadCascade::maxSections] {};
                chain->readStates (0, left, right);
                // One state of each channel is compared, to 1e-9. Small rounding differences are
                // fine, but a state left one sample early or late would not fit.
                EXPECT_NEAR (left[0].s1, bands[0].left[0].s1, 1.0e-9);
                EXPECT_NEAR (right[0].s2, bands[0].right[0].s2, 1.0e-9);
                EXPECT_NE (left[0].s1, 0.0);
            }
}

TEST (CascadeRuntime, ResponseIsTheDesignsResponse)
{
    auto chain = std::make_unique<CascadeRuntime>();
    const double rate = 48000.0;
    const auto bell = designBandFilter (0, rate, 1000.0, 9.0, 2.0, 1, nullptr);
    const auto cut = designBandFilter (3, rate, 100.0, 0.0, 0.7, 3, nullptr);
    SectionState zero[BiquadCascade::maxSections] {};
    chain->add (bell, nullptr, zero, zero);
    chain->add (cut, nullptr, zero, zero);

    // About a third of a second at 48 kHz. The sums below stop at n, so the ringing of the 100 Hz
    // cut must have died away by then for the result to reach 0.01 dB.
    const int n = 16384;
    std::vector<float> left ((size_t) n, 0.0f), right ((size_t) n, 0.0f);
    // A unit impulse makes the output the chain's impulse response. The right one is negative,
    // which leaves its magnitude unchanged, so both channels are checked against the same value.
    left[0] = 1.0f;
    right[0] = -1.0f;
    chain->process (left.data(), right.data(), n, n);

    // Bands run in series, so the expected response is that of one cascade holding the bell's
    // sections followed by the cut's. The two counts together must fit in the cascade's section
    // array.
    BiquadCascade both = bell;
    for (int k = 0; k < cut.count; ++k)
        both.sections[(size_t) (bell.count + k)] = cut.sections[(size_t) k];
    both.count = bell.count + cut.count;
    for (double hz : { 50.0, 100.0, 300.0, 1000.0, 3000.0, 15000.0 })
    {
        std::complex<double> l, r;
        for (int i = 0; i < n; ++i)
        {
            // Correlates the impulse response with one complex sine, giving the response at
            // exactly that frequency; it need not fall on a bin of a transform of length n.
            const auto e = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * hz * i / rate);
            l += (double) left[(size_t) i] * e;
            r += (double) right[(size_t) i] * e;
        }
        const double want = cascadeMagnitudeDbAt (both, hz, rate);
        EXPECT_NEAR (20.0 * std::log10 (std::abs (l)), want, 0.01) << hz;
        EXPECT_NEAR (20.0 * std::log10 (std::abs (r)), want, 0.01) << hz;
    }
}

TEST (CascadeRuntime, CoefficientMovesAreClickFree)
{
    // A 200 Hz sine through a bell there that moves from -12 to +12 dB within 16
    // samples: moving the coefficients across the run keeps the output's second
    // difference (what a click shows as) within twice the loud steady state; the
    // same change made at once jumps well above it.
    const double rate = 48000.0;
    const int m = 16, runs = 64;
    // Renders the same gain change two ways. When moving, each run is given the design of the run
    // before; otherwise it gets none and starts at once on its new design.
    auto render = [&] (bool moving)
    {
        auto chain = std::make_unique<CascadeRuntime>();
        SectionState left[BiquadCascade::maxSections] {}, right[BiquadCascade::maxSections] {};
        std::vector<float> l ((size_t) (m * runs)), r;
        for (size_t i = 0; i < l.size(); ++i)
            l[i] = (float) (0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * 200.0 * (double) i / rate));
        r = l;
        BiquadCascade previous = designBandFilter (0, rate, 200.0, -12.0, 1.0, 1, nullptr);
        for (int run = 0; run < runs; ++run)
        {
            // Run 32 is the first at +12 dB, so the change begins at sample 32 * 16 = 512.
            const auto next = designBandFilter (0, rate, 200.0, run < 32 ? -12.0 : 12.0, 1.0, 1, nullptr);
            chain->clear();
            // The chain is refilled each run, so the states go in here and come back out after
            // processing. Skipping either half would restart the filter from stale states and add
            // a click of its own.
            chain->add (next, moving ? &previous : nullptr, left, right);
            chain->process (l.data() + run * m, r.data() + run * m, m, m);
            chain->readStates (0, left, right);
            // Updated after the run has been processed, because the chain was given this object's
            // address. From run 33 on, old and new are equal and the move stands still.
            previous = next;
        }
        auto largestSecondDifference = [&] (int from, int to)
        {
            double d = 0.0;
            // Starts two samples in, so the difference never reaches back over samples before the
            // window.
            for (int i = from + 2; i < to; ++i)
                d = std::max (d, std::abs ((double) l[(size_t) i] - 2.0 * l[(size_t) (i - 1)] + l[(size_t) (i - 2)]));
            return d;
        };
        // The first window, samples 496 to 543, spans the change at 512. The second, 896 to 1023,
        // lies well after it. Its 126 differences cover more than half a period of the sine (120
        // samples), so it contains a point of greatest curvature.
        return std::pair<double, double> { largestSecondDifference (31 * m, 34 * m), largestSecondDifference (56 * m, 64 * m) };
    };

    const auto [moved, loudSteady] = render (true);
    EXPECT_GT (loudSteady, 0.0);
    EXPECT_LT (moved, 2.0 * loudSteady);
    // The control case: the jump must exceed five times the steady value, which shows that the
    // measure used above reacts to a click.
    const auto [jumped, alsoSteady] = render (false);
    EXPECT_GT (jumped, 5.0 * alsoSteady);   // the check would see a click
}

TEST (CascadeRuntime, ExtremeInputLeavesNoNaNOrDenormalAndSilenceGivesSilence)
{
    juce::ScopedNoDenormals noDenormals;
    auto chain = std::make_unique<CascadeRuntime>();
    // Starting states for all six bands. With the factor of 4 between bands they run from 20 Hz to
    // 20480 Hz, below the 48 kHz half rate.
    SectionState zero[BiquadCascade::maxSections] {};
    for (int b = 0; b < 6; ++b)
        chain->add (designBandFilter (b % 4, 96000.0, 20.0 * std::pow (4.0, b), 12.0, 6.0, 7, nullptr), nullptr, zero, zero);

    // Silence in, silence out.
    std::vector<float> l (4096, 0.0f), r (4096, 0.0f);
    chain->process (l.data(), r.data(), 4096, 4096);
    for (size_t i = 0; i < l.size(); ++i)
        ASSERT_TRUE (l[i] == 0.0f && r[i] == 0.0f) << i;

    // A burst at the input bound, then a long silence.
    for (int i = 0; i < 64; ++i)
        l[(size_t) i] = r[(size_t) i] = (i % 2 ? 1.0e6f : -1.0e6f);
    // Block 0 carries the burst; the buffers are zeroed after each check, so the other 199 blocks,
    // over 8 seconds at 96 kHz, feed silence. The chain is not cleared between blocks, so its
    // states decay on their own.
    for (int block = 0; block < 200; ++block)
    {
        chain->process (l.data(), r.data(), 4096, 4096);
        for (size_t i = 0; i < l.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (l[i]) && std::isfinite (r[i]));
            // A decaying filter passes through ever smaller values, and this makes sure they end
            // at zero instead of lingering as subnormal floats.
            ASSERT_NE (std::fpclassify (l[i]), FP_SUBNORMAL);
        }
        std::fill (l.begin(), l.end(), 0.0f);
        std::fill (r.begin(), r.end(), 0.0f);
    }
    // Silent output alone could hide states that still ring, so the states are checked as well.
    EXPECT_TRUE (chain->statesWithin (1.0e-3));

    // A state that ran away is seen, and clearing the band brings it back.
    chain->states[0].s1[1] = std::numeric_limits<double>::quiet_NaN();
    // The NaN has to fail even a bound this wide, so the check cannot be one that a comparison
    // with NaN slips through.
    EXPECT_FALSE (chain->statesWithin (1.0e18));
    EXPECT_FALSE (chain->bandStatesWithin (0, 1.0e18));
    // Sections are stored two to an entry, and the one-section bell of band 0 shares its entry
    // with band 1's first section. The check must therefore look at a band's own half of the
    // entry, not at the whole of it.
    EXPECT_TRUE (chain->bandStatesWithin (1, 1.0e18));
    chain->clearBand (0);
    EXPECT_TRUE (chain->statesWithin (1.0e18));
}

TEST (CascadeRuntime, WideSegmentsEqualTheTwoLanePathBitForBit)
{
    // Without this support the wide paths have nothing to run on, so the test is skipped and not
    // counted as a failure.
    if (! CascadeRuntime::wideAvailable())
        GTEST_SKIP() << "no 256-bit fused multiply-add on this CPU";
    // Section counts across the segment boundaries (odd and even), short runs, the
    // shortest runs the segments take, runs longer than a pass: the segments' wavefront, its edges and its
    // idle upper half must leave exactly what the two-lane path leaves, output and states,
    // compiled for AVX-512 registers or not.
    auto chain = std::make_unique<CascadeRuntime>();
    for (auto widePath : { CascadeRuntime::Path::automatic, CascadeRuntime::Path::fusedWithoutAvx512 })
        for (int sections : { 1, 2, 3, 7, 8, 9, 16, 17, 23, 40 })
        for (int m : { 1, 5, 16, CascadeRuntime::shortestWideRun, 33, 300 })
        {
            SCOPED_TRACE (testing::Message() << sections << " sections, runs of " << m << ", path " << (int) widePath);
            std::vector<ReferenceBand> bands;
            // The loop header has no step: s counts sections, not bands, and moves on by each
            // design's count further down.
            for (int s = 0; s < sections;)
            {
                ReferenceBand band;
                band.design = designBandFilter (s % 3 == 0 ? 0 : 4, 48000.0, 40.0 * std::exp2 (s * 0.55), 4.0, 1.3,
                                                s % 3 == 0 ? 1 : 3, nullptr);
                // Cuts the last design short so the total is exact. For 2 sections, the bell takes
                // one and the high cut after it keeps just its first. That is no longer a full
                // high cut, which is fine, since two paths are compared and not a response.
                band.design.count = std::min<int> (band.design.count, sections - s);
                s += band.design.count;
                bands.push_back (band);
            }
            // 700 samples in runs of 300 end with a piece of 100, and in runs of 33 with one of 7,
            // so long runs are followed by short ones on the same states.
            const auto input = noise (700, 3u + (unsigned) sections);
            auto narrow = input, wide = input;
            runChain (*chain, bands, narrow, m, CascadeRuntime::Path::fusedNarrow);
            // A copy, taken before the next runChain clears and refills the chain's states.
            const auto narrowStates = chain->states;
            runChain (*chain, bands, wide, m, widePath);
            EXPECT_EQ (wide.left, narrow.left);
            EXPECT_EQ (wide.right, narrow.right);
            for (int s = 0; s < sections; ++s)
                for (int lane = 0; lane < 2; ++lane)
                {
                    // Each entry holds two sections with two lanes each. Section 3, lane 1 is in
                    // entry 3 / 2 = 1 at place (3 & 1) * 2 + 1 = 3. The loop stops at the last
                    // section used, so an unused half of the last entry is not compared.
                    const int o = (s & 1) * 2 + lane;
                    EXPECT_EQ (chain->states[(size_t) (s / 2)].s1[o], narrowStates[(size_t) (s / 2)].s1[o]) << s;
                    EXPECT_EQ (chain->states[(size_t) (s / 2)].s2[o], narrowStates[(size_t) (s / 2)].s2[o]) << s;
                }
        }
}

TEST (CascadeRuntime, OneChannelAndMidSideBandsMatchTheirPlainCascade)
{
    // Bands that filter one lane only, in a left/right chain and in a mid/side chain,
    // against a plain cascade that filters just that signal: the plain path exact, the
    // others within -120 dB, and a lane no band filters passes bit for bit.
    using Channels = CascadeRuntime::Channels;
    struct LaneCase
    {
        const char* name;
        bool midSide;
        // One choice for each of the three designs below. In a mid/side chain, first is the mid
        // lane and second the side lane.
        Channels lanes[3];
    };
    const LaneCase cases[] {
        { "left only", false, { Channels::first, Channels::first, Channels::first } },
        { "right only", false, { Channels::second, Channels::second, Channels::second } },
        { "left, right, both", false, { Channels::first, Channels::second, Channels::both } },
        { "mid only", true, { Channels::first, Channels::first, Channels::first } },
        { "mid, side, side", true, { Channels::first, Channels::second, Channels::second } },
    };
    auto chain = std::make_unique<CascadeRuntime>();
    for (const auto& c : cases)
        for (double rate : { 48000.0, 192000.0 })
            for (int m : { 16, 256 })
                for (auto path : { CascadeRuntime::Path::plain, CascadeRuntime::Path::automatic,
                                   CascadeRuntime::Path::fusedWithoutAvx512 })
                {
                    SCOPED_TRACE (testing::Message() << c.name << " at " << rate << " Hz, runs of " << m << ", path "
                                                     << (int) path);
                    BiquadCascade designs[3] { designBandFilter (0, rate, 300.0, 6.0, 1.0, 1, nullptr),
                                               designBandFilter (3, rate, 40.0, 0.0, 0.7, 5, nullptr),
                                               designBandFilter (2, rate, 6000.0, -4.0, 0.7, 1, nullptr) };
                    const auto input = noise (1024, 21u);

                    // The reference: the lanes in double, each band's sections on its lanes.
                    Stereo want = input;
                    // Indexed by band, lane and section. Each lane has its own states, so
                    // filtering one must leave the other's at zero.
                    SectionState refStates[3][2][BiquadCascade::maxSections] {};
                    for (size_t i = 0; i < input.left.size(); ++i)
                    {
                        const double l = input.left[i], r = input.right[i];
                        // Mid is half the sum and side half the difference, so adding and
                        // subtracting them gives left and right back: 0.4 and 0.2 become 0.3 and
                        // 0.1, then 0.3 + 0.1 and 0.3 - 0.1.
                        double lane[2] { c.midSide ? (l + r) * 0.5 : l, c.midSide ? (l - r) * 0.5 : r };
                        for (int b = 0; b < 3; ++b)
                            for (int k = 0; k < designs[b].count; ++k)
                                for (int x = 0; x < 2; ++x)
                                    if (c.lanes[b] == Channels::both || (int) c.lanes[b] == x + 1)
                                        lane[x] = processSection (designs[b].sections[(size_t) k], refStates[b][x][k], lane[x]);
                        want.left[i] = (float) (c.midSide ? lane[0] + lane[1] : lane[0]);
                        want.right[i] = (float) (c.midSide ? lane[0] - lane[1] : lane[1]);
                    }

                    // Whether the chain works in mid/side is chosen when it is cleared, so this
                    // comes before the bands are added.
                    chain->clear (c.midSide);
                    chain->path = path;
                    SectionState kept[3][2][BiquadCascade::maxSections];
                    for (int b = 0; b < 3; ++b)
                    {
                        for (auto& lane : kept[b])
                            for (auto& st : lane)
                                st = { 7.0, 7.0 };   // a lane the band does not filter must not read or change these
                        // Lanes the band does filter start from zero like the reference; the 7.0
                        // stays in the others as a marker to look for at the end.
                        for (int k = 0; k < designs[b].count; ++k)
                            for (int x = 0; x < 2; ++x)
                                if (c.lanes[b] == Channels::both || (int) c.lanes[b] == x + 1)
                                    kept[b][x][k] = {};
                        ASSERT_GE (chain->add (designs[b], nullptr, kept[b][0], kept[b][1], c.lanes[b]), 0);
                    }
                    Stereo got = input;
                    // 1024 is a multiple of both 16 and 256, so each call gets a full run and no
                    // remainder is needed.
                    for (int start = 0; start < 1024; start += m)
                        chain->process (got.left.data() + start, got.right.data() + start, m, m);

                    if (path == CascadeRuntime::Path::plain)
                    {
                        EXPECT_EQ (got.left, want.left);
                        EXPECT_EQ (got.right, want.right);
                    }
                    else
                        EXPECT_LT (errorDb (got, want), -120.0);
                    // True for the left only case alone. In a mid/side chain the right output is
                    // rebuilt from both lanes, so it changes as soon as the mid lane is filtered.
                    const bool rightUntouched = ! c.midSide && c.lanes[0] == Channels::first && c.lanes[1] == Channels::first
                                                && c.lanes[2] == Channels::first;
                    if (rightUntouched)
                        EXPECT_EQ (got.right, input.right);

                    for (int b = 0; b < 3; ++b)
                    {
                        // Reads back into the same arrays that were handed in, so a lane the band
                        // skipped must still show its 7.0 afterwards.
                        chain->readStates (b, kept[b][0], kept[b][1]);
                        for (int k = 0; k < designs[b].count; ++k)
                            for (int x = 0; x < 2; ++x)
                            {
                                const bool filtered = c.lanes[b] == Channels::both || (int) c.lanes[b] == x + 1;
                                if (! filtered)
                                    EXPECT_EQ (kept[b][x][k].s1, 7.0) << b << " " << k;
                                else if (path == CascadeRuntime::Path::plain)
                                    EXPECT_EQ (kept[b][x][k].s1, refStates[b][x][k].s1) << b << " " << k;
                            }
                    }
                }
}

TEST (CascadeRuntime, OneSectionAheadFollowsTheOneSectionWithinRounding)
{
    // A dynamic band's filter: its one section redesigned at a new gain every run and
    // moving there from the last, or standing. The order that waits on one multiply-add
    // per sample gives the same samples within rounding, and leaves the same states, run
    // after run, on sections from a mild Bell to poles close to the unit circle.
    struct Case
    {
        const char* name;
        int shape;
        double frequency, gainDb, q;
    };
    const double rate = 48000.0;
    const Case cases[] { { "Bell", 0, 1000.0, -3.0, 1.5 },
                         { "narrow low Bell", 0, 25.0, 12.0, 12.0 },
                         { "high Bell", 0, 17000.0, -9.0, 0.4 },
                         { "low shelf", 1, 80.0, 6.0, 0.7 } };
    for (const auto& c : cases)
        for (bool moving : { false, true })
            for (int m : { 16, 7, 1, 100 })
            {
                SCOPED_TRACE (testing::Message() << c.name << (moving ? ", moving" : ", still") << ", runs of " << m);
                const auto input = noise (m * 300, 11u + (unsigned) m);
                auto want = input, got = input;
                // Each of the two functions has its own samples and its own states, so rounding
                // differences can build up over 300 runs and are not reset between them.
                SectionState wantLeft {}, wantRight {}, gotLeft {}, gotRight {};
                BiquadCoeffs last = designBandFilter (c.shape, rate, c.frequency, c.gainDb, c.q, 1, nullptr).sections[0];
                const int n = (int) input.left.size();
                for (int start = 0, run = 0; start < n; start += m, ++run)
                {
                    // Swings the gain 2 dB either way, a full cycle in about 126 runs; the Bell at
                    // -3 dB moves between -5 and -1. Run 0 has sin(0) = 0, so its move starts and
                    // ends on the same design.
                    const double gain = c.gainDb + (moving ? 2.0 * std::sin (0.05 * run) : 0.0);
                    const auto design = designBandFilter (c.shape, rate, c.frequency, gain, c.q, 1, nullptr);
                    ASSERT_EQ (design.count, 1);
                    const BiquadCoeffs* from = moving ? &last : nullptr;
                    // The samples are made as 300 whole runs, so this always comes to m here.
                    const int length = std::min (m, n - start);
                    CascadeRuntime::processOneSection (design.sections[0], from, wantLeft, wantRight, want.left.data() + start,
                                                       want.right.data() + start, length, m);
                    CascadeRuntime::processOneSectionAhead (design.sections[0], from, gotLeft, gotRight, got.left.data() + start,
                                                            got.right.data() + start, length, m);
                    // Follows both calls, since from points at this variable and both must see the
                    // previous run's design.
                    last = design.sections[0];
                }
                // Tighter than the -120 dB used for the chain's paths.
                EXPECT_LT (errorDb (got, want), -130.0);
                // The tolerance grows with the left channel's states, because sections with poles
                // near the unit circle can hold large ones. The floor of 1e-3 keeps it from
                // shrinking to nothing when the states happen to be near zero, giving at least
                // 1e-12.
                const double scale = std::max ({ std::abs (wantLeft.s1), std::abs (wantLeft.s2), 1.0e-3 });
                EXPECT_NEAR (gotLeft.s1, wantLeft.s1, 1.0e-9 * scale);
                EXPECT_NEAR (gotLeft.s2, wantLeft.s2, 1.0e-9 * scale);
                EXPECT_NEAR (gotRight.s1, wantRight.s1, 1.0e-9 * scale);
                EXPECT_NEAR (gotRight.s2, wantRight.s2, 1.0e-9 * scale);
                EXPECT_NE (gotLeft.s1, 0.0);
            }
}

TEST (CascadeRuntime, OneSectionAheadGivesSilenceForSilence)
{
    const auto from = designBandFilter (0, 48000.0, 1000.0, -2.5, 1.5, 1, nullptr);
    const auto to = designBandFilter (0, 48000.0, 1000.0, -3.0, 1.5, 1, nullptr);
    std::vector<float> left (16, 0.0f), right (16, 0.0f);
    SectionState l {}, r {};
    // Alternates moving and standing runs on the same states and buffers, so a stray value from
    // either kind would be fed back into the next run.
    for (int run = 0; run < 10; ++run)
        CascadeRuntime::processOneSectionAhead (to.sections[0], run % 2 == 0 ? &from.sections[0] : nullptr, l, r, left.data(),
                                                right.data(), 16, 16);
    for (size_t i = 0; i < left.size(); ++i)
    {
        EXPECT_EQ (left[i], 0.0f);
        EXPECT_EQ (right[i], 0.0f);
    }
    // States are checked for exact zero too, as a tiny leftover could round away in the float
    // output and still be there.
    EXPECT_EQ (l.s1, 0.0);
    EXPECT_EQ (r.s2, 0.0);
}
