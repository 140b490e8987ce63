// The Unmask and resonance-control overlays: the gain curves against the tables they
// draw, the measured cut from the masking rings, the cut trace, the fades, the waiting
// time and the change detection.

#include "DisplayTestSupport.h"

#include <cmath>
#include <random>
#include <vector>

using namespace displaytest;

namespace
{
    /** A bank whose first records cut by the given amounts at the given centres. */
    template <typename Bank>
    void setRecords (Bank& bank, std::initializer_list<std::array<float, 4>> records)
    {
        // Clears the whole bank first, so records from an earlier case can't add to the curve.
        bank = {};
        int i = 0;
        for (const auto& r : records)
        {
            // A record is written as centre in Hz, q, gain in dB and weight. The gain may be
            // positive, which some tests use for a boost.
            bank.centre[(size_t) i] = r[0];
            bank.q[(size_t) i] = r[1];
            bank.liveDb[(size_t) i] = r[2];
            bank.weight[(size_t) i] = r[3];
            ++i;
        }
    }

    // Paints only what the given function draws, on black, at the display's size.
    juce::Image drawn (EqDisplay& d, std::function<void (juce::Graphics&)> draw)
    {
        juce::Image image (juce::Image::RGB, d.getWidth(), d.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        draw (g);
        return image;
    }

    // The limit of 0.02 is low enough to count a faint fill: a grey pixel is lit from level 6 of
    // 255.
    int litPixels (const juce::Image& image)
    {
        int lit = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                lit += image.getPixelAt (x, y).getBrightness() > 0.02f ? 1 : 0;
        return lit;
    }

    /** Noise into the six masking rings: the side chain, the track before the stage and
        after it, the after pair made from the before pair by the given function. */
    void feedMaskingRings (TAVIAudioProcessor& p, int n, std::function<std::pair<float, float> (float, float)> after)
    {
        std::mt19937 rng (7u);
        std::normal_distribution<float> nd (0.0f, 0.1f);
        auto& rings = p.analysis.scRings;
        for (int i = 0; i < n; ++i)
        {
            // Built from two independent noises, left and right have a as their mid and b as their
            // side. Both lanes therefore carry signal of the same strength in the Mid/Side view
            // too.
            const float a = nd (rng), b = nd (rng), s = nd (rng);
            const float l = a + b, r = a - b;
            const auto [l2, r2] = after (l, r);
            // The ring order is side chain left and right, then the track before the stage, then
            // the track after it.
            const float v[6] = { s, s, l, r, l2, r2 };
            for (int c = 0; c < 6; ++c)
            {
                rings[(size_t) c].samples[(size_t) rings[(size_t) c].writeIndex] = v[c];
                // The mask wraps the index to the start of the ring, so feeding more samples than
                // a ring holds overwrites the oldest.
                rings[(size_t) c].writeIndex = (rings[(size_t) c].writeIndex + 1) & AnalysisRing::mask;
            }
        }
        // The counts go up by the same n for all six rings, once the samples are in place; the
        // newest sample's position can be worked out from them.
        for (auto& ring : rings)
            ring.written.fetch_add (n);
    }

    // Needs from below to. Callers leave out some bins at each end, so that only the middle of the
    // spectrum is averaged.
    float meanOver (const float* row, int from, int to)
    {
        double sum = 0.0;
        for (int k = from; k < to; ++k)
            sum += row[k];
        return (float) (sum / (to - from));
    }
}

TEST (UnmaskOverlay, GainCurvesFollowTheSmallerInstanceOnTheirOwnScale)
{
    // At 980 px the axis is 856 px long, and 286 points leave about 3 px between neighbours while
    // 429 leave 2 px. At 300 px it is 176 px long, yet 65 and 97 points are still expected, gaps
    // of about 2.8 and 1.8 px.
    struct Case { int width, height; int maskPoints, resonancePoints; };
    for (const auto c : { Case { 980, 460, 286, 429 }, Case { 300, 200, 65, 97 } })
    {
        Rig rig (48000.0, c.width, c.height);
        auto& o = rig.display->unmask();
        // The first instance is lower around 500 Hz and the second around 3 kHz, so the expected
        // curve has to change from one to the other along the axis.
        setRecords (o.unmaskBanks[0], { { 500.0f, 2.0f, -6.0f, 1.0f }, { 3000.0f, 1.0f, -2.0f, 0.5f } });
        setRecords (o.unmaskBanks[1], { { 500.0f, 2.0f, -3.0f, 1.0f }, { 3000.0f, 1.0f, -8.0f, 0.5f } });
        setRecords (o.resonanceBanks[0], { { 1200.0f, 8.0f, -9.0f, 1.0f }, { 200.0f, 8.0f, 4.0f, 1.0f } });
        setRecords (o.resonanceBanks[1], { { 1200.0f, 8.0f, -4.0f, 1.0f } });

        for (const bool resonance : { false, true })
        {
            float lowest = 0.0f;
            const auto points = o.gainCurvePoints (resonance, lowest);
            ASSERT_EQ ((int) points.size(), resonance ? c.resonancePoints : c.maskPoints) << c.width;
            EXPECT_LT (lowest, -3.0f);
            const float r = rig.display->model().dbRange, span = (float) c.width - 124.0f;
            for (const auto& p : points)
            {
                // The inverse of the log axis; at a width of 300 the middle, x = 98, is 500 Hz.
                const double f = 10.0 * std::pow (2500.0, (p.x - 10.0f) / span);
                const auto& banks0 = resonance ? eqeval::resonanceCutCurveAt (o.resonanceBanks[0], f) : eqeval::maskCurveAt (o.unmaskBanks[0], f);
                const auto& banks1 = resonance ? eqeval::resonanceCutCurveAt (o.resonanceBanks[1], f) : eqeval::maskCurveAt (o.unmaskBanks[1], f);
                // The minimum is taken point by point, not by choosing one instance for the whole
                // curve.
                const float g = std::min (banks0, banks1);
                EXPECT_LE (g, 0.0f) << "the boost of a resonance record counts for nothing";
                // A gain of +r lies at y = 24 and -r at 22 px above the bottom edge. At a height
                // of 460, 0 dB is at 0.5 * 414 + 24 = 231 and -r at 438.
                const float y = (1.0f - (g + r) / (2.0f * r)) * ((float) c.height - 46.0f) + 24.0f;
                ASSERT_NEAR (p.y, y, 0.5f) << c.width << (resonance ? " resonance " : " unmask ") << f;
            }
            EXPECT_FLOAT_EQ (points.front().x, 10.0f);
            EXPECT_FLOAT_EQ (points.back().x, (float) c.width - 114.0f);
        }
    }
}

TEST (UnmaskOverlay, NothingIsDrawnWithoutACutOfAtLeastATwentiethDecibel)
{
    Rig rig (48000.0);
    auto& o = rig.display->unmask();
    // The fades are set by hand, without any updates, so only the gain decides whether something
    // is drawn.
    o.maskOverlayFade = o.resonanceOverlayFade = 1.0f;
    struct Case { float gain; bool drawn; };
    for (const auto c : { Case { -0.04f, false }, Case { 0.0f, false }, Case { 3.0f, false }, Case { -0.5f, true } })
    {
        setRecords (o.unmaskBanks[0], { { 1000.0f, 1.0f, c.gain, 1.0f } });
        // Both instances hold the same record, so the rule that the smaller one counts has no part
        // in the result.
        o.unmaskBanks[1] = o.unmaskBanks[0];
        setRecords (o.resonanceBanks[0], { { 1000.0f, 1.0f, c.gain, 1.0f } });
        o.resonanceBanks[1] = o.resonanceBanks[0];
        EXPECT_EQ (litPixels (drawn (*rig.display, [&] (juce::Graphics& g) { o.drawMaskOverlay (g); })) > 0, c.drawn) << c.gain;
        EXPECT_EQ (litPixels (drawn (*rig.display, [&] (juce::Graphics& g) { o.drawResonanceOverlay (g); })) > 0, c.drawn) << c.gain;
    }
}

TEST (UnmaskOverlay, ASixDecibelDipBetweenTheRingsIsASixDecibelCut)
{
    // Halving an amplitude is 20 * log10 (2) = 6.02 dB, and a cut is stored as a positive number.
    struct Case { int view; float lane0, lane1; };
    // Stereo: the whole track dipped; Mid/Side: only the side dipped.
    for (const auto c : { Case { 0, 6.02f, 0.0f }, Case { 1, 0.0f, 6.02f } })
    {
        Rig rig (48000.0);
        auto& d = *rig.display;
        // Set before the spectra are made, since the view decides whether the two lanes stand for
        // the whole track or for mid and side.
        d.setView (c.view);
        auto& o = d.unmask();
        const bool sideOnly = c.view == 1;
        feedMaskingRings (*rig.processor, 40000, [sideOnly] (float l, float r)
        {
            if (! sideOnly)
                return std::pair { 0.5f * l, 0.5f * r };
            // The factor 0.25 is half of the true side, which would be 0.5 * (l - r). With l = 0.3
            // and r = 0.1 the result is 0.25 and 0.15: the mid stays 0.2 and the side falls from
            // 0.1 to 0.05.
            const float mid = 0.5f * (l + r), side = 0.25f * (l - r);
            return std::pair { mid + side, mid - side };
        });
        // The empty last argument leaves the rows without smoothing across frequency.
        o.updateUnmaskSpectra (1.0f, 1.0f, {});
        const int bins = d.analyser().binCount;
        // The first index is the lane. Row 2 holds the cut in dB, and row 0 the level of the side
        // chain.
        EXPECT_NEAR (meanOver (o.spectra[0][2].data(), 20, bins - 20), c.lane0, 0.3f) << c.view;
        EXPECT_NEAR (meanOver (o.spectra[1][2].data(), 20, bins - 20), c.lane1, 0.3f) << c.view;
        EXPECT_GT (meanOver (o.spectra[0][0].data(), 20, bins - 20), -120.0f) << "the side chain's level";
    }
}

TEST (UnmaskOverlay, TheCutTraceShowsOnTheTraceButNotForThePreEqualiserSignal)
{
    Rig rig (48000.0);
    auto& d = *rig.display;
    auto& a = d.analyser();
    auto& o = d.unmask();
    // A level trace that is flat at -50 dB makes the expected height of the cut easy to work out.
    a.levelDb[0].fill (-50.0f);
    a.laneSilent = { false, false };
    a.maskFade = 1.0f;
    setRecords (o.unmaskBanks[0], { { 1000.0f, 1.0f, -6.0f, 1.0f } });
    o.unmaskBanks[1] = o.unmaskBanks[0];
    o.maskOverlayFade = 1.0f;

    auto trace = [&] (juce::Graphics& g) { o.drawUnmaskCutTrace (g, 438.0f, 428.0f, 438.0f, 428.0f, 24000.0); };
    auto curve = [&] (juce::Graphics& g) { o.drawMaskOverlay (g); };

    // Each bin is set just under the limit of 0.05 dB, so the whole trace should vanish although
    // the fade is fully up.
    std::fill (o.spectra[0][2].begin(), o.spectra[0][2].end(), 0.04f);
    EXPECT_EQ (litPixels (drawn (d, trace)), 0) << "no bin cut by 0.05 dB";

    std::fill (o.spectra[0][2].begin(), o.spectra[0][2].end(), 6.0f);
    const auto image = drawn (d, trace);
    EXPECT_GT (litPixels (image), 1000);
    // The top line sits 6 dB above the trace at 1 kHz.
    const float x = d.model().frequencyToX (1000.0f);
    // The cut is drawn as the space between the trace at -50 dB and the level it would have
    // without the cut, -50 + 6 = -44 dB. The pixel halfway between must be lit, and the one 6 px
    // above the top line must be dark.
    const float baseY = 438.0f - (a.spectrumLevel01 (x, -50.0f)) * 428.0f * 0.9f;
    const float topY = 438.0f - (a.spectrumLevel01 (x, -44.0f)) * 428.0f * 0.9f;
    EXPECT_GT (image.getPixelAt ((int) x, (int) std::lround ((baseY + topY) * 0.5f)).getBrightness(), 0.05f);
    EXPECT_LT (image.getPixelAt ((int) x, (int) std::lround (topY - 6.0f)).getBrightness(), 0.02f);

    // The trace compares the signal before and after the stage, so it goes when the analyser shows
    // the signal before the equaliser, while the curve from the gain tables stays.
    a.analyzerPre = true;
    EXPECT_EQ (litPixels (drawn (d, trace)), 0);
    EXPECT_GT (litPixels (drawn (d, curve)), 0) << "the band curve still shows";
}

TEST (UnmaskOverlay, FadesWaitingAndChangesThatRepaint)
{
    Rig rig (48000.0);
    auto& d = *rig.display;
    auto& o = d.unmask();
    bool heard = false;
    // Captures heard by reference, so changing the variable later in the test switches the
    // side-chain signal on and off.
    o.sideChainSignal = [&heard] (int) { return heard; };
    d.unmaskPlaced = true;
    set (*rig.processor, "mask_on", 1.0f);

    // The fade settles in about a second; the wait crosses 3 s once and stops at 10.
    int crossings = 0;
    float t = 0.0f;
    while (t < 12.0f)
    {
        // Reading the wait on both sides of the update finds the exact step that passes 3 s. That
        // step must ask for a repaint, and the tolerance of 0.051 s is one step and a little
        // rounding.
        const bool before = o.unmaskWaitSeconds > 3.0f;
        const bool repaint = o.updateMaskOverlay (0.05f);
        t += 0.05f;
        if (before != (o.unmaskWaitSeconds > 3.0f))
        {
            ++crossings;
            EXPECT_TRUE (repaint);
            EXPECT_NEAR (t, 3.0f, 0.051f);
        }
        else if (t > 1.2f)
            EXPECT_FALSE (repaint) << t;
    }
    EXPECT_EQ (crossings, 1);
    // The loop runs for 12 s, so the value shows that the wait is held at 10 and doesn't keep
    // counting.
    EXPECT_EQ (o.unmaskWaitSeconds, 10.0f);

    // Without the module placed the crossing repaints nothing.
    d.unmaskPlaced = false;
    set (*rig.processor, "mask_on", 0.0f);
    // Five seconds let the fade reach exactly 0; a fade still moving would ask for repaints and
    // spoil the checks that follow.
    for (int i = 0; i < 100; ++i)
        o.updateMaskOverlay (0.05f);
    ASSERT_EQ (o.maskOverlayFade, 0.0f);
    heard = true;
    // The signal takes the wait back under 3 s, a crossing that would repaint if the module were
    // placed.
    EXPECT_FALSE (o.updateMaskOverlay (0.05f));
    heard = false;
    // 80 steps of 0.05 s are 4 s, so the wait passes 3 s on the way up as well, again without a
    // repaint.
    for (int i = 0; i < 80; ++i)
        EXPECT_FALSE (o.updateMaskOverlay (0.05f)) << i;
    d.unmaskPlaced = true;
    set (*rig.processor, "mask_on", 1.0f);
    // Brings the fade to exactly 1 and leaves the wait above 3 s, so the next repaint can only
    // come from the signal's return.
    for (int i = 0; i < 100; ++i)
        o.updateMaskOverlay (0.05f);
    EXPECT_EQ (o.maskOverlayFade, 1.0f);
    heard = true;
    EXPECT_TRUE (o.updateMaskOverlay (0.05f)) << "back under 3 s";
    EXPECT_EQ (o.unmaskWaitSeconds, 0.0f);

    // Amounts: 0.02 or less repaints nothing, more does.
    o.unmaskBanks[0].weight[3] = o.unmaskBanks[1].weight[3] = 0.02f;
    EXPECT_FALSE (o.updateMaskOverlay (0.05f));
    o.unmaskBanks[0].weight[3] = o.unmaskBanks[1].weight[3] = 0.05f;
    EXPECT_TRUE (o.updateMaskOverlay (0.05f));
    o.unmaskBanks[1].weight[3] = 0.9f;   // the smaller instance's amount counts
    EXPECT_FALSE (o.updateMaskOverlay (0.05f));

    // The resonance curve: its fade, then gains by the same rule.
    d.resonancePlaced = true;
    set (*rig.processor, "res_on", 1.0f);
    // Two seconds settle this fade as well, so the repaints below come from the gains alone.
    for (int i = 0; i < 40; ++i)
        o.updateResonanceOverlay (0.05f);
    EXPECT_EQ (o.resonanceOverlayFade, 1.0f);
    o.resonanceBanks[0].liveDb[10] = o.resonanceBanks[1].liveDb[10] = -0.02f;
    EXPECT_FALSE (o.updateResonanceOverlay (0.05f));
    // Changing one instance is enough here: the smaller gain goes from -0.02 to -3 dB.
    o.resonanceBanks[0].liveDb[10] = -3.0f;
    EXPECT_TRUE (o.updateResonanceOverlay (0.05f));

    // Taking the module away fades the curve out with a time constant of 0.15 s.
    d.unmaskPlaced = false;
    float elapsed = 0.0f;
    // The limit of 2 s ends the loop if the fade never reaches zero.
    while (o.maskOverlayFade > 0.0f && elapsed < 2.0f)
    {
        o.updateMaskOverlay (0.01f);
        elapsed += 0.01f;
    }
    // An exponential fade falls to 0.005 after 0.15 * ln (200), about 0.79 s, and is expected to
    // be exactly 0 from there. The tolerance is three steps of 0.01 s.
    EXPECT_NEAR (elapsed, 0.15f * std::log (1.0f / 0.005f), 0.03f);
}

TEST (UnmaskOverlay, TheLargestTransformReadsTheRingsInBounds)
{
    Rig rig (192000.0);
    // At 192 kHz this speed gives the 65536-point transform that the test is about, which the next
    // line makes sure of.
    auto& d = *rig.display;
    d.setAnalyzerSpeed (0);
    ASSERT_EQ (d.analyser().fftSize, 65536);
    // The extra 777 samples keep the newest window from starting at a multiple of the transform
    // size: it begins at sample 131849 - 65536 = 66313.
    feedMaskingRings (*rig.processor, 131072 + 777, [] (float l, float r) { return std::pair { 0.5f * l, 0.5f * r }; });
    // Passes the analyser's own smoothing, so that step runs at the largest size too.
    const float change = d.unmask().updateUnmaskSpectra (1.0f, 1.0f, [&d] (float* row) { d.analyser().smoothAcrossFrequency (row); });
    EXPECT_GT (change, 0.0f);
    EXPECT_NEAR (meanOver (d.unmask().spectra[0][2].data(), 40, d.analyser().binCount - 40), 6.02f, 0.3f);

    // The transforms ran in the analyser's buffer: the work arrays still hold the newest
    // samples of the last pair read (the track after the stage), oldest first.
    const auto& rings = rig.processor->analysis.scRings;
    const unsigned write = (unsigned) rings[5].written.load();
    // The first two, the middle and the last sample are enough to catch a window that is shifted,
    // reversed or cut short.
    for (const int i : { 0, 1, 32768, 65535 })
    {
        // Unsigned arithmetic stays correct under the mask even if the subtraction goes below
        // zero. With 131849 samples written, i = 65535 gives 131848 before masking, the newest
        // sample.
        const auto at = (size_t) ((write - 65536u + (unsigned) i) & (unsigned) AnalysisRing::mask);
        EXPECT_EQ (d.unmask().work[0][(size_t) i], rings[4].samples[at]) << i;
        EXPECT_EQ (d.unmask().work[1][(size_t) i], rings[5].samples[at]) << i;
    }
}

TEST (UnmaskOverlay, ClosingTheDisplayStopsItsRequests)
{
    Rig rig (48000.0);
    // A reference into the processor, which outlives the display, so the flags can still be read
    // after the reset.
    auto& a = rig.processor->analysis;
    rig.display->harmonicsPlaced = true;
    set (*rig.processor, "harm_on", 1.0f);
    addBand (*rig.processor, 0, 0, 1000.0f, 0.0f, 1.0f);
    setBand (*rig.processor, 0, "sat_on", 1.0f);
    rig.display->tick (1000.0);
    // Two ticks 40 ms apart let the display ask for both signals.
    rig.display->tick (1040.0);
    // Fatal, since flags that were never raised would make the checks after the reset pass for no
    // reason.
    ASSERT_TRUE (a.inputMonoOn.load());
    ASSERT_TRUE (a.satViewOn.load());
    // Destroys the display alone; its destruction has to withdraw both requests, as no further
    // tick will come to do it.
    rig.display.reset();
    EXPECT_FALSE (a.inputMonoOn.load()) << "the input ring is no longer filled for nobody";
    EXPECT_FALSE (a.satViewOn.load());
}
