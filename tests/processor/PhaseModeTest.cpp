// The phase modes measured through the whole plug-in: the linear-phase response against
// the product of the bands' analog magnitudes, the natural-phase response against the
// bands' analog phase, the reported latency against the measured delay, and switching
// modes while audio plays.

#include "PhaseModeDrive.h"

#include "dsp/eq/BandAnalogModel.h"
#include "dsp/eq/BandFilterDesign.h"
#include "dsp/eq/BandTypes.h"
#include "dsp/eq/CascadeResponse.h"
#include "dsp/eq/CreativeModels.h"
#include "dsp/eq/SaturationBand.h"
#include "tests/processor/ProcessorTestHook.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string_view>

using namespace phasedrive;

namespace
{
    struct BandSpec
    {
        int type;
        float freq, gain, q;
        int place = 2, slope = 3;
    };

    void addBands (TAVIAudioProcessor& p, std::initializer_list<BandSpec> bands)
    {
        int index = 0;
        for (const auto& b : bands)
            addBand (p, index++, b.type, b.freq, b.gain, b.q, b.place, b.slope);
    }

    /** The analog response of a band as the parameters hold it. */
    std::complex<double> analogBandAt (TAVIAudioProcessor& p, int band, double f, double rate)
    {
        const auto& b = p.params.bands[(size_t) band];
        const int type = (int) b.type->load();
        const int slope = isCutBandType (type) ? (int) b.slope->load() : 1;
        const double gain = bandTypeIgnoresGain (type) ? 0.0 : b.gain->load();
        BandAnalogModel model;
        model.setup (type, rate, b.freq->load(), gain, b.q->load(), slope);
        return model.responseAt (f);
    }

    std::complex<double> analogProductAt (TAVIAudioProcessor& p, int bandCount, double f, double rate)
    {
        std::complex<double> h = 1.0;
        for (int b = 0; b < bandCount; ++b)
            h *= analogBandAt (p, b, f, rate);
        return h;
    }

    constexpr double probes[] { 60.0, 150.0, 400.0, 1000.0, 2500.0, 5000.0, 8000.0, 12000.0, 16000.0, 20000.0 };
}

//==============================================================================
TEST (LinearPhase, WholePluginIsTheProductOfTheBandMagnitudesWithSymmetricResponse)
{
    constexpr double fs = 48000.0;
    auto p = makeProcessor (fs);
    set (*p, "phase_mode", 2.0f);
    set (*p, "lin_res", 2.0f);   // "High": 16384 taps
    addBands (*p, { { 0, 1000.0f, 6.0f, 1.0f }, { 2, 6000.0f, -4.0f, 0.7f }, { 3, 80.0f, 0.0f, 0.7f, 2, 3 },
                    { 0, 300.0f, -5.0f, 2.0f } });
    ASSERT_GE (engage (*p), 0);

    const int latency = p->getLatencySamples();
    EXPECT_EQ (latency, 1024 + 8192);
    const auto y = impulseResponse (*p, 32768);
    const auto& h = y[0];
    EXPECT_EQ ((int) peakIndex (h), latency);

    // Linear phase: the impulse response mirrors around the reported latency.
    float asymmetry = 0.0f;
    for (int k = 1; k < 8192; ++k)
        asymmetry = std::max (asymmetry, std::abs (h[(size_t) (latency + k)] - h[(size_t) (latency - k)]));
    EXPECT_LT (asymmetry, 1.0e-5f * std::abs (h[(size_t) latency]));
    EXPECT_EQ (render::maxAbsDiff (y[0], y[1]), 0.0f);

    for (double f : probes)
    {
        const auto measured = alignedResponse (h, f, fs, latency);
        const double expectedDb = db (std::abs (analogProductAt (*p, 4, f, fs)));
        EXPECT_NEAR (db (std::abs (measured)), expectedDb, 0.05) << f << " Hz";
        // No phase left but a sign: the aligned response is real.
        EXPECT_LT (std::abs (measured.imag()), 1.0e-3 * std::abs (measured)) << f << " Hz";
    }
}

TEST (LinearPhase, MidBandCutKeepsItsCrossChannelPath)
{
    constexpr double fs = 48000.0;
    auto p = makeProcessor (fs);
    set (*p, "phase_mode", 2.0f);
    set (*p, "lin_res", 1.0f);   // "Medium"
    addBands (*p, { { 0, 1000.0f, -9.0f, 1.0f, 3 } });   // Mid bell cut
    ASSERT_GE (engage (*p), 0);

    const int latency = p->getLatencySamples();
    EXPECT_EQ (latency, 1024 + 4096);
    const auto y = impulseResponse (*p, 16384, 0);   // left input only
    for (double f : { 300.0, 1000.0, 3000.0 })
    {
        const double m = std::abs (analogBandAt (*p, 0, f, fs));
        // Left in reaches left as (M + S)/2 and right as (M - S)/2, S = 1 with no side band.
        EXPECT_NEAR (alignedResponse (y[0], f, fs, latency).real(), 0.5 * (m + 1.0), 2.0e-3) << f;
        EXPECT_NEAR (alignedResponse (y[1], f, fs, latency).real(), 0.5 * (m - 1.0), 2.0e-3) << f;
    }
}

TEST (LinearPhase, LeftAndMidBandsTogetherUseTwoSets)
{
    constexpr double fs = 48000.0;
    auto p = makeProcessor (fs);
    set (*p, "phase_mode", 2.0f);
    set (*p, "lin_res", 0.0f);   // "Low": 4096 taps
    addBands (*p, { { 0, 2000.0f, 6.0f, 1.0f, 0 }, { 0, 500.0f, -6.0f, 1.0f, 3 } });
    ASSERT_GE (engage (*p), 0);

    const int latency = p->getLatencySamples();
    EXPECT_EQ (latency, 2 * (1024 + 2048));
    for (int in = 0; in < 2; ++in)
    {
        const auto y = impulseResponse (*p, 16384, in);
        for (double f : { 250.0, 500.0, 1000.0, 2000.0, 6000.0 })
        {
            const double left = std::abs (analogBandAt (*p, 0, f, fs));
            const double mid = std::abs (analogBandAt (*p, 1, f, fs));
            // The left filter on the left input, then the mid filter across both channels.
            const double inputFilter = in == 0 ? left : 1.0;
            const double sameSide = 0.5 * (mid + 1.0) * inputFilter;
            const double otherSide = 0.5 * (mid - 1.0) * inputFilter;
            EXPECT_NEAR (alignedResponse (y[(size_t) in], f, fs, latency).real(), sameSide, 5.0e-3) << in << " " << f;
            EXPECT_NEAR (alignedResponse (y[(size_t) (1 - in)], f, fs, latency).real(), otherSide, 5.0e-3) << in << " " << f;
        }
    }
}

//==============================================================================
TEST (NaturalPhase, MeasuredPhaseFollowsTheAnalogReference)
{
    constexpr double fs = 48000.0;
    auto p = makeProcessor (fs);
    set (*p, "phase_mode", 1.0f);
    addBands (*p, { { 0, 9000.0f, 8.0f, 1.5f }, { 2, 12000.0f, -6.0f, 0.7f }, { 1, 200.0f, 4.0f, 0.7f } });
    ASSERT_GE (engage (*p), 0);

    const int latency = p->getLatencySamples();
    EXPECT_EQ (latency, 320);
    const auto natural = impulseResponse (*p, 8192);

    double worstNatural = 0.0, worstDigital = 0.0;
    for (double f : probes)
    {
        if (f > 18000.0)
            continue;   // the top bins of the correction are tapered back to the digital phase
        const auto analog = analogProductAt (*p, 3, f, fs);
        const auto measured = alignedResponse (natural[0], f, fs, latency);
        worstNatural = std::max (worstNatural, phaseDifferenceDegrees (measured, analog));
        EXPECT_LT (phaseDifferenceDegrees (measured, analog), 0.25) << f << " Hz";
        EXPECT_NEAR (db (std::abs (measured)), db (std::abs (analog)), 0.2) << f << " Hz";
    }

    // The same bands without the correction stray much further from the analog phase.
    set (*p, "phase_mode", 0.0f);
    ASSERT_GE (engage (*p), 0);
    EXPECT_EQ (p->getLatencySamples(), 0);
    const auto digital = impulseResponse (*p, 8192);
    for (double f : probes)
        if (f <= 18000.0)
            worstDigital = std::max (worstDigital, phaseDifferenceDegrees (alignedResponse (digital[0], f, fs, 0),
                                                                            analogProductAt (*p, 3, f, fs)));
    EXPECT_GT (worstDigital, 4.0 * worstNatural);
    RecordProperty ("worstNaturalDegrees", std::to_string (worstNatural));
    RecordProperty ("worstDigitalDegrees", std::to_string (worstDigital));
}

//==============================================================================
namespace
{
    struct LatencyCase
    {
        const char* name;
        double rate;
        int mode;          // "phase_mode"
        int resolution;    // "lin_res"
        bool twoSets;      // a Left band and a Mid band in the mode
        int expected;
    };

    class LatencyPerMode : public ::testing::TestWithParam<LatencyCase> {};
}

TEST_P (LatencyPerMode, ReportedLatencyIsTheMeasuredDelay)
{
    const auto c = GetParam();
    auto p = makeProcessor (c.rate);
    set (*p, "phase_mode", (float) c.mode);
    set (*p, "lin_res", (float) c.resolution);
    if (c.twoSets)
        addBands (*p, { { 0, 3000.0f, 2.0f, 0.5f, 0 }, { 0, 700.0f, 2.0f, 0.5f, 3 } });
    ASSERT_GE (engage (*p), 0);

    EXPECT_EQ (p->getLatencySamples(), c.expected);
    EXPECT_EQ (totalLatency (*p), c.expected);
    const auto y = impulseResponse (*p, c.expected + 4096 + (c.expected / 2), 0);
    EXPECT_EQ ((int) peakIndex (y[0]), c.expected);
}

INSTANTIATE_TEST_SUITE_P (Modes, LatencyPerMode, ::testing::Values (
    LatencyCase { "ZeroLatency48k", 48000.0, 0, 1, false, 0 },
    LatencyCase { "Natural44k", 44100.0, 1, 1, false, 320 },
    LatencyCase { "Natural96k", 96000.0, 1, 1, false, 320 },
    LatencyCase { "NaturalTwoSets48k", 48000.0, 1, 1, true, 640 },
    LatencyCase { "LinearLow48k", 48000.0, 2, 0, false, 1024 + 2048 },
    LatencyCase { "LinearMedium48k", 48000.0, 2, 1, false, 1024 + 4096 },
    LatencyCase { "LinearHigh48k", 48000.0, 2, 2, false, 1024 + 8192 },
    LatencyCase { "LinearVeryHigh48k", 48000.0, 2, 3, false, 1024 + 16384 },
    LatencyCase { "LinearMaximum48k", 48000.0, 2, 4, false, 1024 + 65536 },
    LatencyCase { "LinearMedium44k", 44100.0, 2, 1, false, 1024 + 4096 },
    LatencyCase { "LinearLow96k", 96000.0, 2, 0, false, 2048 + 4096 },
    LatencyCase { "LinearMaximum96k", 96000.0, 2, 4, false, 2048 + 131072 },
    LatencyCase { "LinearTwoSetsLow48k", 48000.0, 2, 0, true, 2 * (1024 + 2048) },
    LatencyCase { "LinearTwoSetsMedium96k", 96000.0, 2, 1, true, 2 * (2048 + 8192) }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
namespace
{
    /** A sine played block after block, carried across calls. */
    struct SineRun
    {
        double sampleRate;
        int block;
        double frequency;
        float amplitude;
        long long position = 0;
        float previous = 0.0f;
    };

    /** Plays `blocks` blocks of the sine through p, a timer tick before each, and returns
        the largest step between neighbouring output samples, across block joins too. */
    float sineWorstStep (TAVIAudioProcessor& p, SineRun& sine, int blocks)
    {
        float worst = 0.0f;
        for (int b = 0; b < blocks; ++b)
        {
            settleTimer (p);
            Signal x = silence (2, sine.block);
            for (int i = 0; i < sine.block; ++i)
                x[0][(size_t) i] = x[1][(size_t) i] = sine.amplitude
                                                      * (float) std::sin (juce::MathConstants<double>::twoPi * sine.frequency
                                                                          * (double) (sine.position + i) / sine.sampleRate);
            sine.position += sine.block;
            const auto y = process (p, x, sine.block);
            worst = std::max ({ worst, std::abs (y[0][0] - sine.previous), maxStep (y[0]) });
            sine.previous = y[0][(size_t) sine.block - 1];
        }
        return worst;
    }
}

TEST (PhaseSwitch, ModeChangesWhilePlayingDoNotClickAndTheLatencyFollows)
{
    constexpr double fs = 48000.0;
    constexpr int block = 512;
    auto p = makeProcessor (fs, block);
    addBands (*p, { { 0, 1000.0f, 4.0f, 1.0f } });

    const double f = 220.0;
    const float amplitude = 0.5f;
    // The steepest step a sine of this level takes, with a little room for the bell's gain.
    const float sineStep = 1.6f * amplitude * (float) (juce::MathConstants<double>::twoPi * f / fs);

    const int modes[] { 2, 1, 0, 1, 2, 0 };
    SineRun sine { fs, block, f, amplitude };
    for (int mode : modes)
    {
        set (*p, "phase_mode", (float) mode);
        // 0.5 s of playing with a timer tick every block, as the timer runs every ~33 ms.
        const float worstStep = sineWorstStep (*p, sine, 48);
        EXPECT_LT (worstStep, sineStep) << "switch to mode " << mode;
        EXPECT_TRUE (phaseModesSettled (*p)) << "mode " << mode;
        EXPECT_EQ (p->getLatencySamples(), totalLatency (*p));
        const int expected = mode == 2 ? 1024 + 4096 : mode == 1 ? 320 : 0;
        EXPECT_EQ (p->getLatencySamples(), expected);
        EXPECT_EQ (ProcessorTestHook::road (*p).dryDelaySamples, expected);
    }
}

TEST (PhaseSwitch, ModeChangesWithTheSplitOnDoNotClick)
{
    // The split's frames run on what the phase-mode engines deliver, so they start again
    // with them: every switch, between the delayed modes or from and to zero latency
    // (where the split changes engine), stays as smooth as the sine, band split gains or not.
    constexpr double fs = 48000.0;
    constexpr int block = 512;
    const double f = 220.0;
    const float amplitude = 0.5f;
    const float sineStep = 1.6f * amplitude * (float) (juce::MathConstants<double>::twoPi * f / fs);
    for (const float splitGain : { 0.0f, 12.0f })
    {
        auto p = makeProcessor (fs, block);
        addBands (*p, { { BandShape::bell, 1000.0f, 4.0f, 1.0f } });
        set (*p, "tt_on", 1.0f);
        setBand (*p, 0, "tt_t", splitGain);
        setBand (*p, 0, "tt_n", -0.5f * splitGain);
        SineRun sine { fs, block, f, amplitude };
        for (const int mode : { PhaseMode::linear, PhaseMode::natural, PhaseMode::zeroLatency, PhaseMode::natural,
                                PhaseMode::linear, PhaseMode::zeroLatency, PhaseMode::linear, PhaseMode::natural })
        {
            set (*p, "phase_mode", (float) mode);
            const float worstStep = sineWorstStep (*p, sine, 48);
            EXPECT_LT (worstStep, sineStep) << "split gain " << splitGain << ", switch to mode " << mode;
            EXPECT_TRUE (phaseModesSettled (*p)) << "mode " << mode;
            EXPECT_EQ (p->getLatencySamples(), totalLatency (*p));
        }
    }
}

namespace
{
    /** The loudest output of 24 blocks of loud noise, and of the silence played from a
        switch to `toMode` on, counted once the switch is over (`over` false when it never
        was within 94 blocks). */
    struct SwitchIntoSilence
    {
        float before = 0.0f, after = 0.0f;
        bool over = false;
    };

    SwitchIntoSilence playThenSwitchIntoSilence (TAVIAudioProcessor& p, int toMode, int block)
    {
        SwitchIntoSilence r;
        const auto loud = noise (2, 24 * block, 7, 0.25f);
        for (int b = 0; b < 24; ++b)
        {
            settleTimer (p);
            Signal x = silence (2, block);
            for (int ch = 0; ch < 2; ++ch)
                std::copy_n (loud[(size_t) ch].begin() + b * block, block, x[(size_t) ch].begin());
            r.before = std::max (r.before, peak (process (p, x, block)[0], 0, block));
        }

        set (p, "phase_mode", (float) toMode);
        bool switched = false;
        for (int b = 0; b < 94; ++b)
        {
            settleTimer (p);
            auto x = silence (2, block);
            const auto y = process (p, x, block);
            if (r.over)
                r.after = std::max ({ r.after, peak (y[0], 0, block), peak (y[1], 0, block) });
            switched = switched || ProcessorTestHook::road (p).reconfigState == ReconfigState::silentHold;
            r.over = r.over || (switched && ProcessorTestHook::road (p).reconfigState == ReconfigState::idle);
        }
        return r;
    }

    /** The index of the saturation model of that name in the model choice. */
    int saturationModelNamed (const char* name)
    {
        for (int m = 0; m < numSaturationModels; ++m)
            if (std::string_view (saturationModel (m).name) == name)
                return m;
        ADD_FAILURE() << "no saturation model " << name;
        return 0;
    }

    struct ModeChange
    {
        const char* name;
        int fromMode, toMode;
    };
    constexpr ModeChange modeChanges[] { { "natural to linear", PhaseMode::natural, PhaseMode::linear },
                                         { "linear to natural", PhaseMode::linear, PhaseMode::natural } };
}

TEST (PhaseSwitch, TheSplitCarriesNothingOfTheOldModeIntoTheBands)
{
    // A switch clears the bands in its silence and starts the engines and the dry path
    // again from nothing; the split between them must start again too, or the frames it
    // still holds of the old mode's signal play into the cleared bands while the output
    // is held silent, and a resonant band rings them out once the output opens: silence
    // played from the switch on must come out as silence once the switch is over.
    constexpr double fs = 48000.0;
    constexpr int block = 512;
    for (const ModeChange c : modeChanges)
    {
        auto p = makeProcessor (fs, block);
        addBands (*p, { { BandShape::bell, 60.0f, 20.0f, 20.0f } });   // rings for some 0.1 s a neper
        set (*p, "tt_on", 1.0f);
        set (*p, "phase_mode", (float) c.fromMode);
        ASSERT_GE (engage (*p, block), 0) << c.name;

        const auto r = playThenSwitchIntoSilence (*p, c.toMode, block);
        ASSERT_TRUE (r.over) << c.name;
        EXPECT_GT (r.before, 0.1f) << c.name;
        EXPECT_LT (r.after, 1.0e-6f * r.before) << c.name << ": " << db (r.after / r.before) << " dB against the playing level";
    }
}

TEST (PhaseSwitch, ThePartsAfterTheBandFiltersCarryNothingOfTheOldModeOutOfItsSilence)
{
    // The band solo's filter, the bands' phase rotators, the stereo depth's reflections
    // and the band saturations run after the band filters and hold the same past. A switch
    // that clears the bands must clear them too: left with the old mode's signal, a steep
    // low solo, a narrow low rotation, the depth's reflections or a saturation's DC block
    // play it out through the silence and past it, and every band saturation after them
    // lifts what should be nothing (in random automation some 46 dB over the settings' own
    // level; a saturation's swell in the silence, lifted by the bays, some 14 dB).
    constexpr double fs = 48000.0;
    constexpr int block = 512;
    struct Part
    {
        const char* name;
        void (*setUp) (TAVIAudioProcessor&);
    };
    const Part parts[] {
        { "solo of a 48 dB/oct low cut at 20 Hz",
          [] (TAVIAudioProcessor& p)
          {
              addBands (p, { { BandShape::lowCut, 20.0f, 0.0f, 1.0f, BandPlace::stereo, 5 } });
              setBand (p, 0, "solo", 1.0f);
          } },
        { "90 degree rotation of a Q 10 band at 40 Hz",
          [] (TAVIAudioProcessor& p)
          {
              addBands (p, { { BandShape::bell, 40.0f, 0.0f, 10.0f } });
              setBand (p, 0, "prot", 90.0f);
              set (p, "ph_mode", 1.0f);
          } },
        { "full stereo depth of a 12 dB bell at 1 kHz",
          [] (TAVIAudioProcessor& p)
          {
              addBands (p, { { BandShape::bell, 1000.0f, 12.0f, 1.0f } });
              setBand (p, 0, "sdepth", 100.0f);
          } },
        // Driven hard, the Vintage model's even part is mostly a constant: its DC block
        // holds that offset, and the old mode's fade-out let it go as a 5 Hz swell.
        { "Vintage saturation driven 20 dB into a 0 dB bell at 1 kHz",
          [] (TAVIAudioProcessor& p)
          {
              addBands (p, { { BandShape::bell, 1000.0f, 0.0f, 1.0f } });
              setBand (p, 0, "sat_on", 1.0f);
              setBand (p, 0, "sat_model", (float) saturationModelNamed ("Vintage"));
              setBand (p, 0, "sat_drive", 20.0f);
              setBand (p, 0, "sat_mix", 100.0f);
          } },
    };
    for (const Part& part : parts)
        for (const ModeChange c : modeChanges)
        {
            auto p = makeProcessor (fs, block);
            part.setUp (*p);
            set (*p, "phase_mode", (float) c.fromMode);
            ASSERT_GE (engage (*p, block), 0) << part.name << ", " << c.name;

            const auto r = playThenSwitchIntoSilence (*p, c.toMode, block);
            ASSERT_TRUE (r.over) << part.name << ", " << c.name;
            EXPECT_GT (r.before, 1.0e-4f) << part.name << ", " << c.name;
            EXPECT_LT (r.after, 1.0e-6f * r.before)
                << part.name << ", " << c.name << ": " << db (r.after / r.before) << " dB against the playing level";
        }
}

TEST (PhaseSwitch, TheBandSaturationsTailsFadeIntoItsSilence)
{
    // The band saturations run after the switch's fade: once it has made the equaliser
    // silent they still play what they hold (a hard-driven Vintage model's DC block
    // swings by the offset it held as the fade takes the signal away). Cleared at once
    // there, that stopped in one sample, a step that a hot bay after them lifted some
    // 18 dB over both settings: the silence must begin with their tails fading out.
    constexpr double fs = 48000.0;
    constexpr int block = 512;
    constexpr int watched = 96;   // the first 2 ms of the switch's block
    for (const ModeChange c : modeChanges)
    {
        auto p = makeProcessor (fs, block);
        addBands (*p, { { BandShape::bell, 1000.0f, 12.0f, 1.0f } });
        setBand (*p, 0, "sat_on", 1.0f);
        setBand (*p, 0, "sat_model", (float) saturationModelNamed ("Vintage"));
        setBand (*p, 0, "sat_drive", 40.0f);
        setBand (*p, 0, "sat_out", 12.0f);
        setBand (*p, 0, "sat_mix", 100.0f);
        set (*p, "phase_mode", (float) c.fromMode);
        ASSERT_GE (engage (*p, block), 0) << c.name;

        const auto loud = noise (2, 60 * block, 7, 0.25f);
        float lastOut[2] {}, tail = -1.0f, step = 0.0f;
        for (int b = 0; b < 60 && tail < 0.0f; ++b)
        {
            if (b == 24)
                set (*p, "phase_mode", (float) c.toMode);
            settleTimer (*p);
            Signal x = silence (2, block);
            for (int ch = 0; ch < 2; ++ch)
                std::copy_n (loud[(size_t) ch].begin() + b * block, block, x[(size_t) ch].begin());
            const bool wasFadingOut = ProcessorTestHook::road (*p).reconfigState == ReconfigState::fadingOut;
            const auto y = process (*p, x, block);
            if (wasFadingOut && ProcessorTestHook::road (*p).reconfigState != ReconfigState::fadingOut)
            {
                tail = std::max (std::abs (lastOut[0]), std::abs (lastOut[1]));
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < watched; ++i)
                        step = std::max (
                            step, std::abs (y[(size_t) ch][(size_t) i] - (i > 0 ? y[(size_t) ch][(size_t) i - 1] : lastOut[ch])));
            }
            for (int ch = 0; ch < 2; ++ch)
                lastOut[ch] = y[(size_t) ch].back();
        }
        ASSERT_GT (tail, 1.0e-3f) << c.name << ": the saturation left no tail to fade";
        EXPECT_LT (step, 0.05f * tail) << c.name << ": a step of " << step << " out of a tail of " << tail;
    }
}

TEST (PhaseSwitch, ASaturationRedesignedWithTheSwitchFadesOutTheTailItHad)
{
    // A band saturation's model or band moved as a switch starts is taken in the switch's
    // silence, while the saturations' tails still fade out. Redesigned there, the tail
    // it held stopped or jumped in one sample (its sections cleared, or given another
    // model's coefficients), a click that the hot bays after the saturations made many
    // times louder than either setting. Until the tails have faded out and the
    // saturations are cleared, it must play the same tail as a twin left as it was.
    constexpr double fs = 48000.0;
    constexpr int block = 512;
    struct Case
    {
        const char* name;
        const char *fromModel, *toModel;
        float toFrequency;
        float fromResolution, toResolution;   // "lin_res"
    };
    const Case cases[] {
        { "Purple to Pure 3rd, resolution Medium to High", "Purple", "Pure 3rd", 1000.0f, 1.0f, 2.0f },
        { "Vintage to Pure 2nd, resolution High to Low", "Vintage", "Pure 2nd", 1000.0f, 2.0f, 0.0f },
        { "band moved from 1 kHz to 6 kHz, resolution Low to Medium", "Vintage", "Vintage", 6000.0f, 0.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        auto changed = makeProcessor (fs, block);
        auto reference = makeProcessor (fs, block);
        for (auto* p : { changed.get(), reference.get() })
        {
            addBands (*p, { { BandShape::bell, 1000.0f, 12.0f, 1.0f } });
            setBand (*p, 0, "sat_on", 1.0f);
            setBand (*p, 0, "sat_model", (float) saturationModelNamed (c.fromModel));
            setBand (*p, 0, "sat_drive", 40.0f);
            setBand (*p, 0, "sat_out", 12.0f);
            setBand (*p, 0, "sat_mix", 100.0f);
            set (*p, "phase_mode", (float) PhaseMode::linear);
            set (*p, "lin_res", c.fromResolution);
            ASSERT_GE (engage (*p, block), 0) << c.name;
        }

        const auto loud = noise (2, 60 * block, 7, 0.25f);
        float tail = 0.0f, largest = 0.0f, heard = 0.0f;
        bool silent = false, over = false;
        for (int b = 0; b < 60; ++b)
        {
            if (b == 24)
            {
                for (auto* p : { changed.get(), reference.get() })
                    set (*p, "lin_res", c.toResolution);
                setBand (*changed, 0, "sat_model", (float) saturationModelNamed (c.toModel));
                setBand (*changed, 0, "freq", c.toFrequency);
            }
            Signal x = silence (2, block);
            for (int ch = 0; ch < 2; ++ch)
                std::copy_n (loud[(size_t) ch].begin() + b * block, block, x[(size_t) ch].begin());
            // The message thread gives the engines their new kernels only some blocks
            // later, as a busy host's does: the silence lasts until then.
            if (b < 24 || b >= 34)
            {
                settleTimer (*changed);
                settleTimer (*reference);
            }
            const auto y = process (*changed, x, block);
            const auto r = process (*reference, x, block);
            // Compared over the blocks the silence holds from start to end; from the
            // block the program returns in, the new design is heard.
            const bool silentNow = ProcessorTestHook::road (*reference).reconfigState == ReconfigState::silentHold
                                   && ProcessorTestHook::road (*changed).reconfigState == ReconfigState::silentHold;
            over = over || (silent && ! silentNow);
            silent = silent || silentNow;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                {
                    const float d = std::abs (y[(size_t) ch][(size_t) i] - r[(size_t) ch][(size_t) i]);
                    if (silentNow)
                    {
                        tail = std::max (tail, std::abs (r[(size_t) ch][(size_t) i]));
                        largest = std::max (largest, d);
                    }
                    else if (over)
                        heard = std::max (heard, d);
                }
        }
        ASSERT_TRUE (over) << c.name << ": the switch never held the output silent";
        ASSERT_GT (tail, 1.0e-3f) << c.name << ": the saturation left no tail to fade";
        EXPECT_LT (largest, 1.0e-4f * tail) << c.name << ": the tail moved by " << largest << " out of " << tail;
        EXPECT_GT (heard, 10.0f * tail) << c.name << ": the new design is not heard after the switch";
    }
}

TEST (NaturalPhase, TheDryPathIsTheInputDelayedByTheLatencyAtAnyBlockSize)
{
    // The dry signal the bands mix against must stay aligned with the convolved one:
    // after each block it is the block's input 320 samples late, whatever the block
    // size and wherever the delay line wraps.
    auto p = makeProcessor (48000.0, 512);
    set (*p, "phase_mode", 1.0f);
    addBands (*p, { { 0, 1000.0f, 4.0f, 1.0f } });
    ASSERT_GE (engage (*p), 0);
    const int delay = ProcessorTestHook::road (*p).dryDelaySamples;
    ASSERT_EQ (delay, 320);

    std::vector<float> history[2];   // the inputs so far, after the silence of engaging
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    const int sizes[] { 37, 512, 100, 1, 319, 321, 512, 64, 500 };
    // Until the delay line has wrapped round once.
    const size_t played = (size_t) ProcessorTestHook::road (*p).dryMask + 1 + 2000;
    juce::MidiBuffer midi;
    for (int round = 0; history[0].size() < played; ++round)
    {
        const int n = sizes[(size_t) round % std::size (sizes)];
        juce::AudioBuffer<float> buffer (2, n);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
            {
                const float v = dist (rng);
                buffer.setSample (c, i, v);
                history[c].push_back (v);
            }
        p->processBlock (buffer, midi);

        const auto& dry = ProcessorTestHook::road (*p).dryBuffer;
        for (int c = 0; c < 2; ++c)
        {
            const int end = (int) history[c].size();
            for (int i = 0; i < n; ++i)
            {
                const int source = end - n + i - delay;
                const float expected = source >= 0 ? history[c][(size_t) source] : 0.0f;
                ASSERT_EQ (dry.getSample (c, i), expected) << "round " << round << " channel " << c << " sample " << i;
            }
        }
    }
}

TEST (LinearPhase, TheKernelsHistoryIsKeptForTheKernelInUseAndPlaysAsTheLongest)
{
    // Two instances with one song: one keeps the linear-phase engine's input history for
    // the longest kernel any setting can ask for, the other for the kernel in use. Through
    // resolution changes while audio plays they report the same latency and play the same
    // samples, while the second keeps a history of the kernel it plays.
    constexpr double fs = 48000.0;
    constexpr int block = 512;
    std::unique_ptr<TAVIAudioProcessor> instances[2];
    for (auto& p : instances)
    {
        p = std::make_unique<TAVIAudioProcessor>();
        set (*p, "phase_mode", 2.0f);
        set (*p, "lin_res", 0.0f);
        addBands (*p, { { 0, 1000.0f, 6.0f, 1.0f }, { 2, 6000.0f, -4.0f, 0.7f }, { 0, 120.0f, -5.0f, 2.0f, 3 } });
        p->prepareToPlay (fs, block);
    }
    ProcessorTestHook::linearPhaseEngine (*instances[1]).prepare (rateFactor (fs) * 264192);   // the longest history
    // prepareToPlay loaded the song's kernel into the engine that preparation just emptied.
    ASSERT_TRUE (buildLinearPhaseKernel (*instances[1]));
    const int longest = ProcessorTestHook::linearPhaseEngine (*instances[1]).historyLength();

    juce::Random random (5);
    Signal played[2] { Signal (2), Signal (2) };
    auto playBoth = [&] (int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            Signal x (2, std::vector<float> ((size_t) block));
            for (auto& c : x)
                for (auto& v : c)
                    v = 0.25f * (2.0f * random.nextFloat() - 1.0f);
            for (int i = 0; i < 2; ++i)
            {
                settleTimer (*instances[i]);
                const auto y = process (*instances[i], x, block);
                for (size_t c = 0; c < 2; ++c)
                    played[i][c].insert (played[i][c].end(), y[c].begin(), y[c].end());
            }
            ASSERT_EQ (instances[0]->getLatencySamples(), instances[1]->getLatencySamples()) << "block " << b;
        }
    };

    // The history of the kernel that plays, in whole partitions of the engine.
    auto keptForKernel = [] (const ConvolutionEngine& e)
    {
        const int partition = ConvolutionEngine::partitionLength;
        return (e.activeIrLength() + partition - 1) / partition * partition;
    };
    playBoth (60);
    EXPECT_GT (ProcessorTestHook::linearPhaseEngine (*instances[0]).activeIrLength(), 4096);
    EXPECT_EQ (ProcessorTestHook::linearPhaseEngine (*instances[0]).historyLength(),
               keptForKernel (ProcessorTestHook::linearPhaseEngine (*instances[0])));
    for (float resolution : { 3.0f, 1.0f, 4.0f })
    {
        for (auto& p : instances)
            set (*p, "lin_res", resolution);
        playBoth (resolution == 4.0f ? 400 : 200);
    }
    EXPECT_GT (ProcessorTestHook::linearPhaseEngine (*instances[0]).activeIrLength(), 131072);
    EXPECT_EQ (ProcessorTestHook::linearPhaseEngine (*instances[0]).historyLength(),
               keptForKernel (ProcessorTestHook::linearPhaseEngine (*instances[0])));
    EXPECT_LT (ProcessorTestHook::linearPhaseEngine (*instances[0]).historyLength(), longest);
    EXPECT_EQ (ProcessorTestHook::linearPhaseEngine (*instances[1]).historyLength(), longest);

    double level = 0.0;
    for (size_t c = 0; c < 2; ++c)
    {
        ASSERT_EQ (played[0][c].size(), played[1][c].size());
        for (size_t i = 0; i < played[0][c].size(); ++i)
        {
            ASSERT_EQ (played[0][c][i], played[1][c][i]) << "channel " << c << " sample " << i;
            level = std::max (level, (double) std::abs (played[0][c][i]));
        }
    }
    EXPECT_GT (level, 0.1);
}

//==============================================================================
namespace
{
    struct SplitMoveCase
    {
        const char* name;
        int globalMode;                  // "phase_mode": the split runs on its filter bank at zero latency
        float fromGain, fromSplitGain;   // band 0's "gain" and its Transient and Tonal Gains, before
        float toGain, toSplitGain;       // and after the change
    };

    class SplitAndBandsTogether : public ::testing::TestWithParam<SplitMoveCase>
    {
    };

    double rmsDb (const std::vector<float>& x, size_t from, size_t length)
    {
        double sum = 0.0;
        for (size_t i = from; i < from + length; ++i)
            sum += (double) x[i] * x[i];
        return 10.0 * std::log10 (std::max (sum / (double) length, 1.0e-24));
    }
}

TEST_P (SplitAndBandsTogether, GainMovedBetweenTheSplitAndTheFilterKeepsTheLevel)
{
    // Band 0 (its own mode zero latency, so filtered after the linear-phase delay) gives
    // its gain partly through its filter and partly through the split's curves; band 1
    // (linear phase, flat) makes the whole path late by the linear-phase latency. Moving
    // the gain from the curves to the filter at one moment keeps their sum, so the level
    // through the change stays at the steady levels on either side.
    const auto c = GetParam();
    constexpr double fs = 48000.0;
    constexpr int block = 512;
    auto p = makeProcessor (fs, block);
    set (*p, "phase_mode", (float) c.globalMode);
    set (*p, "lin_res", 3.0f);
    set (*p, "tt_on", 1.0f);
    addBands (*p, { { BandShape::bell, 1000.0f, c.fromGain, 1.0f }, { BandShape::bell, 100.0f, 0.0f, 1.0f } });
    setBand (*p, 0, "bphase", (float) (1 + PhaseMode::zeroLatency));
    setBand (*p, 1, "bphase", (float) (1 + PhaseMode::linear));
    setBand (*p, 0, "tt_t", c.fromSplitGain);
    setBand (*p, 0, "tt_n", c.fromSplitGain);
    ASSERT_GE (engage (*p), 0);
    const int latency = ProcessorTestHook::road (*p).dryDelaySamples;
    ASSERT_GT (latency, 8192);

    const int settle = (2 * latency + 24000) / block * block;   // the latency, the split's frames and the glides
    const int length = 2 * settle;
    const auto x = sine (2, length, 1000.0, fs, 0.1f);
    Signal y (2, std::vector<float> ((size_t) length, 0.0f));
    for (int start = 0; start < length; start += block)
    {
        if (start == settle)
        {
            setBand (*p, 0, "gain", c.toGain);
            setBand (*p, 0, "tt_t", c.toSplitGain);
            setBand (*p, 0, "tt_n", c.toSplitGain);
        }
        settleTimer (*p);
        Signal part { { x[0].begin() + start, x[0].begin() + start + block },
                      { x[1].begin() + start, x[1].begin() + start + block } };
        const auto out = process (*p, part, block);
        for (int ch = 0; ch < 2; ++ch)
            std::copy (out[(size_t) ch].begin(), out[(size_t) ch].end(), y[(size_t) ch].begin() + start);
    }

    // The filter's glide and the split's frames take a few milliseconds to trade the gain;
    // after that the level is the steady one, never the two halves of different settings.
    constexpr size_t window = 2048, trade = 4096;
    const double before = rmsDb (y[0], (size_t) settle - window, window);
    const double after = rmsDb (y[0], (size_t) length - window, window);
    ASSERT_NEAR (before, after, 3.0);   // the two settings give one level
    for (size_t from = (size_t) settle; from + window <= (size_t) length; from += window / 2)
    {
        const double level = rmsDb (y[0], from, window);
        const double margin = from < (size_t) settle + trade ? 9.0 : 2.0;
        ASSERT_LT (level, std::max (before, after) + margin) << "at " << (from - (size_t) settle) << " samples after the change";
        ASSERT_GT (level, std::min (before, after) - margin) << "at " << (from - (size_t) settle) << " samples after the change";
    }
}

INSTANTIATE_TEST_SUITE_P (
    Moves, SplitAndBandsTogether,
    ::testing::Values (SplitMoveCase { "CurvesToFilterStft", PhaseMode::natural, -18.0f, 18.0f, 0.0f, 0.0f },
                       SplitMoveCase { "FilterToCurvesStft", PhaseMode::natural, 0.0f, 0.0f, -18.0f, 18.0f },
                       SplitMoveCase { "CurvesToFilterBank", PhaseMode::zeroLatency, -18.0f, 18.0f, 0.0f, 0.0f },
                       SplitMoveCase { "FilterToCurvesBank", PhaseMode::zeroLatency, 0.0f, 0.0f, -18.0f, 18.0f }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (SplitAndBandsTogether, BypassedTheSplitOnlyDelaysWithEitherEngine)
{
    // With the split on and a phase-mode delay, the dry path is split on its own engine.
    // Bypassed, the split is neutral: the output is that of the same settings without the
    // split, late by the split's own frame and no more, so the dry path stays aligned with
    // what the report promises.
    constexpr double fs = 48000.0;
    constexpr int block = 512;
    for (const int mode : { PhaseMode::natural, PhaseMode::zeroLatency })
    {
        Signal y[2];
        int latency[2] {};
        const int length = 96 * block;
        const auto x = noise (2, length, 5);
        for (const bool split : { false, true })
        {
            auto p = makeProcessor (fs, block);
            set (*p, "phase_mode", (float) mode);
            set (*p, "tt_on", split ? 1.0f : 0.0f);
            addBands (*p, { { BandShape::bell, 1000.0f, -6.0f, 1.0f }, { BandShape::bell, 100.0f, 0.0f, 1.0f } });
            setBand (*p, 0, "bphase", (float) (1 + PhaseMode::zeroLatency));
            setBand (*p, 1, "bphase", (float) (1 + PhaseMode::linear));
            setBand (*p, 0, "tt_t", 12.0f);
            ASSERT_GE (engage (*p), 0);
            ASSERT_GE (ProcessorTestHook::road (*p).dryDelaySamples, 1);
            latency[split] = p->getLatencySamples();

            auto& out = y[split];
            out.assign (2, std::vector<float> ((size_t) length, 0.0f));
            for (int start = 0; start < length; start += block)
            {
                if (start == length / 4)
                    set (*p, "bypass", 1.0f);
                settleTimer (*p);
                Signal part { { x[0].begin() + start, x[0].begin() + start + block },
                              { x[1].begin() + start, x[1].begin() + start + block } };
                const auto o = process (*p, part, block);
                for (int ch = 0; ch < 2; ++ch)
                    std::copy (o[(size_t) ch].begin(), o[(size_t) ch].end(), out[(size_t) ch].begin() + start);
            }
        }
        const int frame = latency[1] - latency[0];
        ASSERT_EQ (frame, mode == PhaseMode::zeroLatency ? 0 : TransientSplitFft::latencySamples);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = length - 8192; i < length; ++i)
                ASSERT_NEAR (y[1][(size_t) ch][(size_t) i], y[0][(size_t) ch][(size_t) (i - frame)], 1.0e-5f)
                    << "mode " << mode << " channel " << ch << " sample " << i;
    }
}

//==============================================================================
namespace
{
    /** Band 0: a bell with a saturation on it, at drive low enough to be a plain gain. */
    void saturatedBell (TAVIAudioProcessor& p, float gainDb, float satOutDb)
    {
        addBand (p, 0, 0, 1000.0f, gainDb, 1.0f);
        setBand (p, 0, "sat_on", 1.0f);
        setBand (p, 0, "sat_drive", -20.0f);
        setBand (p, 0, "sat_out", satOutDb);
    }

    /** The peak of each of `blocks` blocks of a 1 kHz sine of amplitude 0.1, the timer
        ticking every block; `position` carries the sine's phase from call to call. */
    std::vector<float> sineBlockPeaks (TAVIAudioProcessor& p, int blocks, int block, long long& position)
    {
        std::vector<float> peaks;
        for (int b = 0; b < blocks; ++b)
        {
            settleTimer (p);
            Signal x = silence (2, block);
            for (int i = 0; i < block; ++i)
                x[0][(size_t) i] = x[1][(size_t) i]
                    = 0.1f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * (double) (position + i) / 48000.0);
            position += block;
            const auto y = process (p, x, block);
            peaks.push_back (std::max (peak (y[0], 0, (size_t) block), peak (y[1], 0, (size_t) block)));
        }
        return peaks;
    }
}

// A block that switches the phase mode and a band's settings together: the equaliser plays
// the old settings through the switch's fade-out and the new ones after its silence, and the
// band's saturation must hand over with it, or the old boost meets the new output level.
TEST (PhaseSwitch, ASaturationTakesItsNewSettingsWithTheEqualisersHandOver)
{
    constexpr int block = 64;
    struct Case
    {
        const char* name;
        int fromMode, toMode;
    };
    for (const auto& c : { Case { "ZeroToNatural", 0, 1 }, Case { "NaturalToZero", 1, 0 }, Case { "ZeroToLinear", 0, 2 } })
    {
        long long position = 0;
        auto held = makeProcessor (48000.0, block);
        saturatedBell (*held, -24.0f, 24.0f);
        set (*held, "phase_mode", (float) c.toMode);
        ASSERT_GE (engage (*held, block), 0) << c.name;
        const auto after = sineBlockPeaks (*held, 200, block, position);

        position = 0;
        auto p = makeProcessor (48000.0, block);
        saturatedBell (*p, 24.0f, -24.0f);
        set (*p, "phase_mode", (float) c.fromMode);
        ASSERT_GE (engage (*p, block), 0) << c.name;
        const auto before = sineBlockPeaks (*p, 200, block, position);

        set (*p, "phase_mode", (float) c.toMode);
        saturatedBell (*p, -24.0f, 24.0f);
        const auto changed = sineBlockPeaks (*p, 200, block, position);

        const float bound = 2.0f * std::max (before.back(), after.back());
        EXPECT_GT (before.back(), 1.0e-3f) << c.name;
        EXPECT_GT (after.back(), 1.0e-3f) << c.name;
        for (size_t b = 0; b < changed.size(); ++b)
            EXPECT_LT (changed[b], bound) << c.name << " block " << b << " after the change (held " << before.back()
                                          << " before, " << after.back() << " after)";
    }
}

TEST (PhaseSwitch, ABandChangedWhileTheEnginesFillPlaysItsNewDesignFromTheFirstSound)
{
    // A switch of the linear-phase resolution clears every band and refills the engine:
    // the equaliser hears silence for the new latency. A band's shape changed in that
    // silence has no sound to cross over from, so the first sound that comes back runs
    // through the new design alone, never through the old one for the crossfade's time.
    constexpr double fs = 48000.0;
    constexpr int block = 512;
    auto p = makeProcessor (fs, block);
    set (*p, "phase_mode", 2.0f);
    set (*p, "lin_res", 1.0f);   // "Medium"
    addBands (*p, { { 0, 1000.0f, 0.0f, 1.0f }, { 0, 5000.0f, 12.0f, 1.0f } });
    setBand (*p, 1, "bphase", 1.0f);   // zero latency: the band runs after the engine
    ASSERT_GE (engage (*p), 0);

    const double f = 5000.0;
    const float amplitude = 0.1f;
    long long position = 0;
    auto play = [&]
    {
        Signal x = silence (2, block);
        for (int i = 0; i < block; ++i)
            x[0][(size_t) i] = x[1][(size_t) i]
                = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * f * (double) (position + i) / fs);
        position += block;
        return process (*p, x, block);
    };
    for (int b = 0; b < 40; ++b)
    {
        settleTimer (*p);
        play();
    }

    // "Low": the engine switches over through silence and then refills for 3072 samples,
    // less than a shape change's 50 ms alone and 50 ms of crossfade.
    set (*p, "lin_res", 0.0f);
    int waited = 0;
    while (ProcessorTestHook::road (*p).linearFftSize != 4096 && waited++ < 40)
    {
        settleTimer (*p);
        play();
    }
    ASSERT_EQ (ProcessorTestHook::road (*p).linearFftSize, 4096);
    setBand (*p, 1, "type", 4.0f);   // High cut
    setBand (*p, 1, "freq", 2000.0f);

    float afterChange = 0.0f;
    for (int b = 0; b < 30; ++b)
    {
        settleTimer (*p);
        const auto y = play();
        for (float v : y[0])
            afterChange = std::max (afterChange, std::abs (v));
    }
    float settled = 0.0f;
    for (int b = 0; b < 20; ++b)
    {
        settleTimer (*p);
        const auto y = play();
        for (float v : y[0])
            settled = std::max (settled, std::abs (v));
    }
    EXPECT_TRUE (phaseModesSettled (*p));

    // The high cut's design at the tone: what the band passes once it has settled.
    const auto& band = p->params.bands[1];
    const auto cut = designBandFilter ((int) band.type->load(), fs, band.freq->load(), 0.0, band.q->load(),
                                       (int) band.slope->load(), nullptr);
    const float designed = amplitude * (float) std::abs (cascadeResponseAt (cut, f, fs));
    EXPECT_NEAR (settled, designed, 0.25f * designed);
    // The old bell (+12 dB) passes 0.4. The new design alone, started from rest as the
    // tone comes back, rings at its onset to some 2.6 times its steady level.
    EXPECT_LT (afterChange, 4.0f * designed) << "settled " << settled;
}

TEST (PhaseSwitch, ACreativeBandRestartedWhileTheEnginesFillSoundsAsIfItHadItsNewSettingsAllAlong)
{
    // A resonant creative model moved further than its states can follow restarts unheard
    // for as long as its resonances take to ring down, up to half a second. Restarted in
    // the silence of a phase-mode switch's fill there is nothing to ring down: when the
    // sound comes back the band plays what a band given the new setting before the switch
    // plays, not its old tuning.
    constexpr double fs = 48000.0;
    constexpr int block = 512;
    auto changed = makeProcessor (fs, block);
    auto reference = makeProcessor (fs, block);
    for (auto* p : { changed.get(), reference.get() })
    {
        set (*p, "phase_mode", 2.0f);
        set (*p, "lin_res", 1.0f);   // "Medium"
        addBands (*p, { { 0, 1000.0f, 0.0f, 1.0f }, { 0, 600.0f, 0.0f, 30.0f } });
        setBand (*p, 1, "bphase", 1.0f);   // zero latency: the band runs after the engine
        setBand (*p, 1, "adv", (float) CreativeModel::phaserBandPassMultiResonant);
        ASSERT_GE (engage (*p), 0);
    }
    for (auto* p : { changed.get(), reference.get() })
        setBand (*p, 1, "adv_rep", 16.0f);
    setBand (*reference, 1, "freq", 3000.0f);   // the changed band moves there in the fill

    SwitchTwins twins { *changed, *reference, noise (2, 120 * block, 5, 0.1f), block };
    twins.playBoth (40);

    // "Low": both switch through silence together and refill for 3072 samples.
    ASSERT_TRUE (twins.switchToLowResolution());
    setBand (*changed, 1, "freq", 3000.0f);

    const auto d = twins.compare (40);
    EXPECT_TRUE (phaseModesSettled (*changed));
    ASSERT_GT (d.referencePeak, 0.01f);
    // The old tuning heard through the restart differs by more than the whole signal.
    EXPECT_LT (d.largest, 1.0e-3f * d.referencePeak) << "reference " << d.referencePeak;
}

//==============================================================================
namespace
{
    struct StartCase
    {
        const char* name;
        int mode;             // "phase_mode"
        int quietUntil;       // the output before this sample is the engines' silence
        int from;             // the first sample compared with the one playing the mode all along
        bool split = false;   // the tonal/transient split on as well
    };

    class SongInAPhaseMode : public ::testing::TestWithParam<StartCase>
    {
    };
}

// A render may start before the processor's timer has run once (an offline bounce starts
// right after prepareToPlay): a song saved in a phase mode plays in it from its first
// block, on the latency it reported, as a processor that has been playing in the mode
// does. The one difference is the convolution's input fade-in after a reset (10 ms),
// which every start of the engines has; the comparison begins a latency and that fade on.
TEST_P (SongInAPhaseMode, PlaysInItsModeFromTheFirstBlockWithoutATimerTick)
{
    const auto c = GetParam();
    auto setUp = [&] (TAVIAudioProcessor& p)
    {
        set (p, "phase_mode", (float) c.mode);
        set (p, "tt_on", c.split ? 1.0f : 0.0f);
        addBands (p, { { 0, 1000.0f, 6.0f, 1.0f }, { 0, 120.0f, -4.0f, 0.7f } });
    };
    auto p = makeProcessor();
    setUp (*p);
    p->prepareToPlay (48000.0, 512);   // the song, prepared; no timer tick from here on
    auto reference = makeProcessor();
    setUp (*reference);
    ASSERT_GE (engage (*reference), 0);
    ASSERT_EQ (p->getLatencySamples(), reference->getLatencySamples());

    const auto in = noise (2, 24 * 512, 7);
    const auto out = process (*p, in, 512), expected = process (*reference, in, 512);
    float early = 0.0f, worst = 0.0f;
    size_t worstAt = 0;
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < out[ch].size(); ++i)
        {
            if (i < (size_t) c.quietUntil)
                early = std::max (early, std::abs (out[ch][i]));
            if (i >= (size_t) c.from && std::abs (out[ch][i] - expected[ch][i]) > worst)
            {
                worst = std::abs (out[ch][i] - expected[ch][i]);
                worstAt = i;
            }
        }
    EXPECT_LT (early, 1.0e-6f) << "the render played ahead of the latency it reported";
    EXPECT_LT (worst, 1.0e-5f) << "at sample " << worstAt << " of a render whose latency is " << p->getLatencySamples();
}

INSTANTIATE_TEST_SUITE_P (Modes, SongInAPhaseMode,
                          ::testing::Values (StartCase { "Linear", 2, 4096, 5120 + 1024 },
                                             StartCase { "Natural", 1, 0, 320 + 1024 },
                                             StartCase { "NaturalWithTheSplit", 1, 0, 1024 + 320 + 1024, true },
                                             StartCase { "SplitAlone", 0, 0, 0, true }),
                          [] (const auto& info) { return std::string (info.param.name); });

// The same hand-over for the bands before the saturation: bands switched off, or muted by
// their placement's bypass, keep playing through the switch's fade-out while the saturation
// keeps its old settings. Before, the bands' cuts offset the saturation's boost; after, both
// are gone; taken early, the saturation's old boost meets the uncut signal.
TEST (PhaseSwitch, ABandSwitchedOffBeforeASaturationTakesItWithTheEqualisersHandOver)
{
    constexpr int block = 64;
    struct Case
    {
        const char* name;
        int place;              // of bands 1 and 2, -24 dB bells on the sine
        const char* switchId;   // what takes them out after the change (else their own switch)
        float switchOff;
    };
    for (const auto& c :
         { Case { "MidBypassed", BandPlace::mid, "ms_mid_off", 1.0f }, Case { "BandOff", BandPlace::stereo, "", 0.0f } })
    {
        // Band 0 saturates (a plain gain at this drive) after the cuts.
        auto configure = [&c] (TAVIAudioProcessor& p, bool after, int mode)
        {
            saturatedBell (p, 0.0f, after ? -24.0f : 24.0f);
            for (int band : { 1, 2 })
            {
                addBand (p, band, 0, 1000.0f, -24.0f, 0.7f, c.place);
                if (after && *c.switchId == 0)
                    setBand (p, band, "on", c.switchOff);
            }
            if (after && *c.switchId != 0)
                set (p, c.switchId, c.switchOff);
            set (p, "phase_mode", (float) mode);
        };
        long long position = 0;
        auto held = makeProcessor (48000.0, block);
        configure (*held, true, 1);
        ASSERT_GE (engage (*held, block), 0) << c.name;
        const auto after = sineBlockPeaks (*held, 200, block, position);

        position = 0;
        auto p = makeProcessor (48000.0, block);
        configure (*p, false, 0);
        ASSERT_GE (engage (*p, block), 0) << c.name;
        const auto before = sineBlockPeaks (*p, 200, block, position);

        configure (*p, true, 1);
        const auto changed = sineBlockPeaks (*p, 200, block, position);

        const float bound = 2.0f * std::max (before.back(), after.back());
        EXPECT_GT (before.back(), 1.0e-3f) << c.name;
        EXPECT_GT (after.back(), 1.0e-3f) << c.name;
        const float loudest = *std::max_element (changed.begin(), changed.end());
        EXPECT_LT (loudest, bound) << c.name << " (held " << before.back() << " before, " << after.back() << " after)";
    }
}

namespace
{
    /** What a linear-phase processor plays, block by block, through a change of resolution
        from "Low" to "Very high" whose kernel comes late: the timer is held back for the
        first ticklessBlocks blocks after the change. */
    struct LateKernelRun
    {
        float playing = 0.0f;     // the loudest block before the change
        std::vector<float> out;   // each block's peak from the change on
        int restartBlock = -1;    // the first block of the switch's silence
        int openBlock = -1;       // the first block after it
        int newLatency = 0;
    };

    LateKernelRun playLateKernel (TAVIAudioProcessor& p, int block, int seed, int ticklessBlocks)
    {
        auto playBlock = [&] (bool tick)
        {
            if (tick)
                settleTimer (p);
            const auto y = process (p, noise (2, block, ++seed, 0.25f), block);
            return std::max (peak (y[0], 0, block), peak (y[1], 0, block));
        };
        LateKernelRun run;
        for (int b = 0; b < 48; ++b)
            run.playing = std::max (run.playing, playBlock (true));

        set (p, "lin_res", 3.0f);   // "Very high": 32768 taps
        run.newLatency = linearPhaseDelay (p, linearPhaseLength (3, p.getSampleRate()), 1);
        for (int b = 0; b < ticklessBlocks + 64; ++b)
        {
            run.out.push_back (playBlock (b >= ticklessBlocks));
            const auto state = ProcessorTestHook::road (p).reconfigState;
            if (run.restartBlock < 0 && state == ReconfigState::silentHold)
                run.restartBlock = b;
            if (run.restartBlock >= 0 && run.openBlock < 0 && state != ReconfigState::silentHold)
                run.openBlock = b;
        }
        return run;
    }

    /** A linear-phase processor at "Low" with these bands (the one at afterEngineBand, if
        any, set to zero latency so that it runs after the engine), through a late kernel's
        change to "Very high": from the restart until the new kernel's latency has nearly
        passed (the bands' short lead lets the program in only at its very end) nothing
        plays, though the silence has ended before that; and the program does come back. */
    void expectNothingBeforeTheNewLatency (std::initializer_list<BandSpec> bands, int afterEngineBand, int seed)
    {
        constexpr int block = 512;
        constexpr int ticklessBlocks = 20;   // well past the old kernel's latency
        auto p = makeProcessor (48000.0, block);
        set (*p, "phase_mode", (float) PhaseMode::linear);
        set (*p, "lin_res", 0.0f);   // "Low": 4096 taps
        addBands (*p, bands);
        if (afterEngineBand >= 0)
            setBand (*p, afterEngineBand, "bphase", 1.0f);
        ASSERT_GE (engage (*p, block), 0);

        const auto run = playLateKernel (*p, block, seed, ticklessBlocks);
        ASSERT_GE (run.restartBlock, 0) << "the switch never began";
        ASSERT_GT (run.openBlock, ticklessBlocks) << "the silence ended before the late kernel came";
        ASSERT_EQ (p->getLatencySamples(), run.newLatency);
        const int quietUntil = run.restartBlock + run.newLatency / block - 2;
        ASSERT_GT (quietUntil, run.openBlock + 4);
        float loudest = 0.0f;
        for (int b = run.restartBlock; b < quietUntil; ++b)
            loudest = std::max (loudest, run.out[(size_t) b]);
        EXPECT_LT (loudest, 1.0e-4f * run.playing) << db (loudest / run.playing) << " dB against the playing level";
        EXPECT_GT (*std::max_element (run.out.end() - 8, run.out.end()), 0.3f * run.playing);
    }
}

// A resolution change restarts the linear-phase engine in the switch's silence, and its
// old, shorter kernel goes on playing the restarted input until the new one is taken. A
// kernel that comes late (the timer held back, as under a busy host) is taken with the
// engine's crossfade from the old one: the silence must outlast that crossfade, or the
// fade-in lets out a fragment of the program through a kernel of settings no longer held,
// while the new kernel has nothing to play until its latency has passed.
TEST (LinearPhase, ALateKernelAfterAResolutionChangeLetsNothingOutBeforeItsLatency)
{
    expectNothingBeforeTheNewLatency ({ { 0, 1000.0f, 3.0f, 0.7f } }, -1, 70);
}

// While the switch's silence waits for the late kernel, the old kernel plays the restarted
// input, sooner than the new latency. A band that runs after the engine must not hear it:
// a resonant one would take it into its memory and ring with it once the output opens,
// before the program has come back through the new kernel.
TEST (LinearPhase, ABandAfterTheEngineRingsWithNothingOfTheOldKernelOutOfTheSilence)
{
    // The resonant band runs after the engine (zero latency).
    expectNothingBeforeTheNewLatency ({ { 0, 1000.0f, 3.0f, 0.7f }, { 0, 2000.0f, 12.0f, 40.0f } }, 1, 110);
}

// The switch's silence waits only for kernels of the old configuration to fade out: new
// kernels that follow each other, as a band is automated through the silence, play the
// same restarted input and must not hold the program back.
TEST (LinearPhase, ABandAutomatedThroughAResolutionChangeDoesNotHoldTheProgramBack)
{
    constexpr double fs = 48000.0;
    constexpr int block = 512;
    auto p = makeProcessor (fs, block);
    set (*p, "phase_mode", (float) PhaseMode::linear);
    set (*p, "lin_res", 0.0f);   // "Low": 4096 taps
    addBands (*p, { { 0, 1000.0f, 3.0f, 0.7f } });
    ASSERT_GE (engage (*p, block), 0);

    int seed = 90;
    auto playBlock = [&]
    {
        settleTimer (*p);
        const auto y = process (*p, noise (2, block, ++seed, 0.25f), block);
        return std::max (peak (y[0], 0, block), peak (y[1], 0, block));
    };
    float playing = 0.0f;
    for (int b = 0; b < 48; ++b)
        playing = std::max (playing, playBlock());

    set (*p, "lin_res", 3.0f);   // "Very high": 32768 taps
    const int newLatency = linearPhaseDelay (*p, linearPhaseLength (3, fs), 1);
    // Every block a new gain, so every block a new kernel of the new configuration.
    const int blocks = newLatency / block + 24;
    int lastSilentHold = -1;
    float returned = 0.0f;
    for (int b = 0; b < blocks; ++b)
    {
        setBand (*p, 0, "gain", (b % 2 == 0) ? 2.5f : 3.5f);
        const float out = playBlock();
        if (ProcessorTestHook::road (*p).reconfigState == ReconfigState::silentHold)
            lastSilentHold = b;
        if (b >= blocks - 8)
            returned = std::max (returned, out);
    }
    EXPECT_LT (lastSilentHold, 16) << "the switch's silence lasted as long as the automation";
    EXPECT_GT (returned, 0.3f * playing);
}

// The automatic gain hears what the switch does to the signal, not the curve: while the
// switch's silence waits for a late kernel, the dry path has the program back after the
// new latency and the processed signal is silent. Measured, that silence opens the
// short-term ceiling and weighs in the slow means as a curve that hides everything, and
// the returning program plays louder than the same settings did before the switch.
TEST (LinearPhase, TheAutomaticGainLearnsNothingFromTheSwitchsSilence)
{
    constexpr double fs = 48000.0;
    constexpr int block = 512;
    constexpr int ticklessBlocks = 120;   // the late kernel: some 1.3 s of silence
    auto p = makeProcessor (fs, block);
    set (*p, "phase_mode", (float) PhaseMode::linear);
    set (*p, "lin_res", 3.0f);   // "Very high": 32768 taps
    set (*p, "auto_gain", 1.0f);
    addBands (*p, { { 0, 1000.0f, 6.0f, 0.7f } });
    ASSERT_GE (engage (*p, block), 0);

    int seed = 150;
    auto playBlock = [&] (bool tick) { return playNoiseBlockRms (*p, block, seed, tick); };
    // The gain settles on the settings held (the slow means' 1.5 s and more).
    double playing = 0.0;
    for (int b = 0; b < 400; ++b)
    {
        const double level = playBlock (true);
        if (b >= 350)
            playing = std::max (playing, level);
    }

    set (*p, "lin_res", 0.0f);   // "Low": 4096 taps, the kernel held back
    int openBlock = -1;
    std::vector<double> out;
    for (int b = 0; b < ticklessBlocks + 400; ++b)
    {
        out.push_back (playBlock (b >= ticklessBlocks));
        if (openBlock < 0 && b > ticklessBlocks && ProcessorTestHook::road (*p).reconfigState == ReconfigState::idle)
            openBlock = b;
    }
    ASSERT_GT (openBlock, ticklessBlocks) << "the silence ended before the late kernel came";

    // From the first block after the fade-in on, the program plays at the level the same
    // settings held before the switch (within 1.5 dB; the trim's own drift is a fraction of that).
    double loudest = 0.0, quietest = 1.0e9;
    for (size_t b = (size_t) openBlock + 1; b < out.size(); ++b)
    {
        loudest = std::max (loudest, out[b]);
        quietest = std::min (quietest, out[b]);
    }
    EXPECT_LT (db (loudest / playing), 1.5) << "quietest " << db (quietest / playing) << " dB";
    EXPECT_GT (db (quietest / playing), -1.5) << "loudest " << db (loudest / playing) << " dB";
}

// Held through the switch, the gain takes up on the returning program where it left off;
// but the bands take the silence's settings at once. A broad cut the gain lifted, taken out
// in the silence, must not come back under that lift: the program returns at the level
// its new settings hold, not that lift over it while the ceiling learns it. Left in, the
// cut comes back under the lift it had, at the level it played before the switch.
namespace
{
    struct CutThroughSwitch
    {
        double before = 0.0;                    // RMS of the last blocks before the switch
        double loudest = 0.0, quietest = 0.0;   // from the fade-in's end on
        double held = 0.0;                      // the last 100 blocks
    };

    CutThroughSwitch playACutThroughASwitch (bool takeTheCutOut)
    {
        constexpr double fs = 48000.0;
        constexpr int block = 512;
        constexpr int ticklessBlocks = 60;   // the late kernel holds the silence some 0.6 s
        auto p = makeProcessor (fs, block);
        set (*p, "phase_mode", (float) PhaseMode::linear);
        set (*p, "lin_res", 3.0f);   // "Very high": 32768 taps
        set (*p, "auto_gain", 1.0f);
        addBands (*p, { { 0, 1000.0f, -24.0f, 0.1f } });   // a broad cut, lifted by the gain
        CutThroughSwitch result;
        if (engage (*p, block) < 0)
            return result;

        int seed = 420;
        auto playBlock = [&] (bool tick) { return playNoiseBlockRms (*p, block, seed, tick); };
        for (int b = 0; b < 400; ++b)
        {
            const double level = playBlock (true);
            if (b >= 350)
                result.before = std::max (result.before, level);
        }
        EXPECT_GT (ProcessorTestHook::road (*p).autoGainRamp.getCurrentValue(), 2.8f) << "the cut is not lifted 9 dB";

        set (*p, "lin_res", 0.0f);   // "Low": 4096 taps, the kernel held back
        bool silenceSeen = false;
        int openBlock = -1;
        std::vector<double> out;
        for (int b = 0; b < ticklessBlocks + 300; ++b)
        {
            if (! silenceSeen && ProcessorTestHook::road (*p).reconfigState == ReconfigState::silentHold)
            {
                if (takeTheCutOut)
                    setBand (*p, 0, "gain", 0.0f);
                silenceSeen = true;
            }
            out.push_back (playBlock (b >= ticklessBlocks));
            if (openBlock < 0 && b > ticklessBlocks && ProcessorTestHook::road (*p).reconfigState == ReconfigState::idle)
                openBlock = b;
        }
        EXPECT_TRUE (silenceSeen);
        EXPECT_GT (openBlock, ticklessBlocks) << "the silence ended before the late kernel came";
        if (! silenceSeen || openBlock <= ticklessBlocks)
            return result;

        result.quietest = 1.0e9;
        for (size_t b = (size_t) ticklessBlocks; b < out.size(); ++b)
            result.loudest = std::max (result.loudest, out[b]);
        for (size_t b = (size_t) openBlock + 1; b < out.size(); ++b)
            result.quietest = std::min (result.quietest, out[b]);
        for (size_t b = out.size() - 100; b < out.size(); ++b)
            result.held = std::max (result.held, out[b]);
        return result;
    }
}

TEST (LinearPhase, AGainLiftForACutTakenOutInTheSilenceDoesNotMeetTheReturningProgram)
{
    const auto r = playACutThroughASwitch (true);
    ASSERT_GT (r.held, 0.0);
    EXPECT_LT (db (r.loudest / r.held), 3.0) << "held " << r.held;
}

TEST (LinearPhase, AGainLiftForACutLeftInComesBackWithTheProgram)
{
    const auto r = playACutThroughASwitch (false);
    ASSERT_GT (r.before, 0.0);
    EXPECT_LT (db (r.loudest / r.before), 1.5);
    EXPECT_GT (db (r.quietest / r.before), -1.5);
}
