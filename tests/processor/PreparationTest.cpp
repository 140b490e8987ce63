// prepareToPlay: what it sizes, resets and designs, the latency it reports, and the
// automatic gain it restarts.

#include "RenderHelpers.h"

#include "dsp/eq/BandTypes.h"
#include "dsp/eq/CascadeResponse.h"
#include "dsp/eq/StereoDepthBank.h"
#include "processor/BandStage.h"
#include "tests/processor/ProcessorTestHook.h"

#include <gtest/gtest.h>

using namespace render;

TEST (Preparation, DepthTableForEachRate)
{
    struct Case { double rate, table; };
    for (auto c : { Case { 48000, 48000 }, Case { 44100, 44100 }, Case { 96000, 96000 }, Case { 192000, 96000 },
                    Case { 176400, 88200 }, Case { 50000, 48000 }, Case { 88200, 88200 }, Case { 32000, 44100 } })
        EXPECT_EQ (depthTableRateFor (c.rate), c.table) << c.rate;
}

TEST (Preparation, RampsStartAtTheirTargets)
{
    auto p = makeProcessor (48000.0, 512);
    set (*p, "out_gain", 6.0f);
    set (*p, "in_gain", -12.0f);
    set (*p, "phase_inv", 1.0f);
    p->prepareToPlay (48000.0, 512);
    EXPECT_NEAR (ProcessorTestHook::road (*p).outGainRamp.getCurrentValue(), std::pow (10.0f, 0.3f), 1.0e-5f);
    EXPECT_NEAR (ProcessorTestHook::road (*p).inGainRamp.getCurrentValue(), std::pow (10.0f, -0.6f), 1.0e-5f);
    EXPECT_FLOAT_EQ (ProcessorTestHook::road (*p).phaseInvRamp.getCurrentValue(), -1.0f);
    EXPECT_FALSE (ProcessorTestHook::road (*p).outGainRamp.isSmoothing());

    set (*p, "bypass", 1.0f);
    p->prepareToPlay (48000.0, 512);
    EXPECT_FLOAT_EQ (ProcessorTestHook::road (*p).processFade.getCurrentValue(), 0.0f);
    EXPECT_FLOAT_EQ (ProcessorTestHook::road (*p).processGainFade.getCurrentValue(), 0.0f);
    EXPECT_EQ (ProcessorTestHook::road (*p).preparedBlockSize, 512);
    EXPECT_GE ((int) ProcessorTestHook::road (*p).dryDelayLines[0].size(), 8192 + 133120 + 640);
}

TEST (Preparation, ReportsThePhaseModeLatency)
{
    auto p = makeProcessor (48000.0, 512);
    EXPECT_EQ (p->getLatencySamples(), 0);
    set (*p, "phase_mode", 2.0f);   // Linear phase at "Medium": 8192 taps
    p->prepareToPlay (48000.0, 512);
    EXPECT_EQ (p->getLatencySamples(), 1024 + 4096);
    EXPECT_EQ (ProcessorTestHook::reportedLatency (*p), 5120);
    set (*p, "phase_mode", 1.0f);   // Natural phase
    p->prepareToPlay (48000.0, 512);
    EXPECT_EQ (p->getLatencySamples(), 320);
}

TEST (Preparation, RateChangeRedesignsSoloDetectorsAndEnvelope)
{
    auto p = makeProcessor (48000.0, 512);
    addBand (*p, 0, 0, 1000.0f, 0.0f, 2.0f);
    setBand (*p, 0, "solo", 1.0f);
    p->prepareToPlay (48000.0, 512);
    process (*p, noise (2, 4800), 512);
    EXPECT_EQ (ProcessorTestHook::bandStage (*p).soloBand, 0);
    EXPECT_GT (p->modulation.envelope.lastHighPassHz, 0.0f);

    // At the new rate, the solo filter is the one designed for it.
    p->prepareToPlay (96000.0, 512);
    EXPECT_EQ (ProcessorTestHook::bandStage (*p).soloBand, -1);
    EXPECT_EQ (p->modulation.envelope.lastHighPassHz, -1.0f);
    const auto y = process (*p, impulse (2, 32768), 512);
    BiquadCoeffs sections[8];
    BiquadCascade solo;
    solo.count = soloFilterDesign (0, 96000.0, 1000.0, p->params.bands[0].q->load(), 3, sections);
    for (int i = 0; i < solo.count; ++i)
        solo.sections[(size_t) i] = sections[i];
    for (double probe : { 200.0, 1000.0, 5000.0 })
        EXPECT_NEAR (db (std::abs (responseAt (y[0], probe, 96000.0))), db (std::abs (cascadeAt (solo, probe, 96000.0))), 0.01) << probe;

    // The detector listens at the band's frequency at the new rate too.
    setBand (*p, 0, "solo", 0.0f);
    setBand (*p, 0, "dyn", 1.0f);
    setBand (*p, 0, "dyn_thr", -26.0f);
    setBand (*p, 0, "dyn_range", -12.0f);
    p->prepareToPlay (48000.0, 512);
    process (*p, sine (2, 9600, 1000.0, 48000.0, 0.5f), 512);
    p->prepareToPlay (96000.0, 512);
    process (*p, sine (2, 96000, 1000.0, 96000.0, 0.5f), 512);
    EXPECT_NEAR (ProcessorTestHook::bandStage (*p).records[0].dynamics.follower.levelDb, -6.02, 0.2);
    EXPECT_NEAR (p->analysis.bands[0].dynGainDb.load(), -12.0f, 0.1f);
}

TEST (Preparation, SecondPrepareKeepsParametersAndRestartsTheBands)
{
    auto p = makeProcessor (48000.0, 512);
    addBand (*p, 0, 0, 1000.0f, 6.0f, 1.0f);
    p->prepareToPlay (48000.0, 512);
    process (*p, noise (2, 2048), 512);
    p->prepareToPlay (48000.0, 256);
    EXPECT_EQ (ProcessorTestHook::bandStage (*p).records[0].designedShape, -1);
    EXPECT_FLOAT_EQ (ProcessorTestHook::bandStage (*p).bandOnRamps[0].getCurrentValue(), 1.0f);
    EXPECT_NEAR (std::exp (ProcessorTestHook::bandStage (*p).freqGlides[0].current), 1000.0, 0.1);
    EXPECT_FLOAT_EQ (p->params.bands[0].gain->load(), 6.0f);
}

TEST (AutoGain, PredictsTheLoudnessOfAFlatBoost)
{
    auto p = makeProcessor (48000.0, 512);
    // A high shelf at the bottom of the range lifts every weighted frequency by 6 dB.
    addBand (*p, 0, 2, 10.0f, 6.0f, 0.7f);
    set (*p, "auto_gain", 1.0f);
    p->prepareToPlay (48000.0, 512);
    process (*p, silence (2, 512), 512);

    // The prediction from the band's response, weighted as the loudness points weigh it.
    const auto& road = ProcessorTestHook::road (*p);
    double weightedGain = 0.0;
    for (int k = 0; k < AudioBlockState::numLoudnessPoints; ++k)
        weightedGain += road.loudnessWeights[(size_t) k]
                        * std::pow (10.0, cascadeMagnitudeDb (ProcessorTestHook::bandStage (*p).records[0].bandStaticCascade,
                                                              road.loudnessZ[(size_t) k], road.loudnessZ2[(size_t) k])
                                              / 20.0);
    EXPECT_NEAR (road.autoGainStaticDb, -2.0 * 10.0 * std::log10 (weightedGain), 1.0e-3);
    EXPECT_NEAR (road.autoGainStaticDb, -6.02f, 0.05f);   // 3.01 dB each from mid and side
    EXPECT_NEAR (p->autoGainDb.load(), road.autoGainStaticDb, 1.0e-6f);

    // The measurement keeps the prediction when the loudness rose by as much.
    process (*p, noise (2, 48000 * 2, 5, 0.2f), 512);
    EXPECT_NEAR (road.autoGainTrimDb, 0.0f, 0.5f);

    // Switched off, the gain returns to unity over 150 ms.
    set (*p, "auto_gain", 0.0f);
    process (*p, noise (2, 512), 512);
    EXPECT_EQ (p->autoGainDb.load(), 0.0f);
    EXPECT_TRUE (ProcessorTestHook::road (*p).autoGainRamp.isSmoothing());
    process (*p, noise (2, 7200), 512);
    EXPECT_FLOAT_EQ (ProcessorTestHook::road (*p).autoGainRamp.getCurrentValue(), 1.0f);
}

// The prediction meets curves whose channels differ at the level the program gets: a
// channel of a pair emptied by a deep cut takes away half of the program's power (3 dB of
// a program whose channels are alike and apart), not half of the cut's depth. Before, the
// channels' levels were added in dB: a 50 dB cut on the side alone was met with a makeup
// of +25 dB where the program had lost 3, and a cut mid under a raised side with +15 dB
// where the program came out 17 dB louder. Flat shelves make every weighted frequency
// alike, so the measured loudness is the program's whatever its spectrum.
TEST (AutoGain, PredictsTheLoudnessOfCurvesWhoseChannelsDiffer)
{
    constexpr double fs = 48000.0;
    struct Shelf
    {
        int place;
        float gain;
    };
    struct Case
    {
        const char* name;
        std::vector<Shelf> shelves;
    };
    for (const auto& c : { Case { "side emptied", { { BandPlace::side, -25.0f }, { BandPlace::side, -25.0f } } },
                           Case { "left emptied", { { BandPlace::left, -25.0f }, { BandPlace::left, -25.0f } } },
                           Case { "mid emptied, side raised",
                                  { { BandPlace::mid, -25.0f }, { BandPlace::mid, -25.0f }, { BandPlace::side, 20.0f } } },
                           Case { "left emptied, side raised",
                                  { { BandPlace::left, -25.0f }, { BandPlace::left, -25.0f }, { BandPlace::side, 10.0f } } },
                           Case { "raised, left emptied",
                                  { { BandPlace::stereo, 6.0f }, { BandPlace::left, -25.0f }, { BandPlace::left, -25.0f } } },
                           Case { "left cut, right raised", { { BandPlace::left, -12.0f }, { BandPlace::right, 12.0f } } } })
    {
        SCOPED_TRACE (c.name);
        auto p = makeProcessor (fs, 512);
        for (size_t b = 0; b < c.shelves.size(); ++b)
            addBand (*p, (int) b, BandShape::highShelf, 10.0f, c.shelves[b].gain, 0.7f, c.shelves[b].place);
        set (*p, "auto_gain", 1.0f);
        p->prepareToPlay (fs, 512);
        process (*p, noise (2, (int) fs * 2, 7, 0.05f), 512);

        const auto& road = ProcessorTestHook::road (*p);
        ASSERT_GT (road.autoGainInMean, 0.0);
        ASSERT_GT (road.autoGainOutMean, 0.0);
        const double measuredDb = 10.0 * std::log10 (road.autoGainInMean / road.autoGainOutMean);
        EXPECT_NEAR (road.autoGainStaticDb, measuredDb, 1.0);
        EXPECT_NEAR (road.autoGainStaticDb + road.autoGainTrimDb, measuredDb, 1.0);
    }
}

// A narrow notch on a tone hides nearly all of it, which the prediction from the curve
// cannot see: the measured trim climbs towards its +18 dB limit. Moved off the tone, the
// notch gives the tone back at full level at once; the trim measured under the old curve
// must not lift it for the second the slow measurement takes to let go of it.
TEST (AutoGain, AChangeThatUncoversTheSignalIsNotLiftedByTheOldTrim)
{
    constexpr double fs = 48000.0;
    auto p = makeProcessor (fs, 512);
    addBand (*p, 0, 5, 1003.0f, 0.0f, 10.0f);   // Notch, 24 dB down at the tone
    set (*p, "auto_gain", 1.0f);
    p->prepareToPlay (fs, 512);

    const auto tone = sine (2, (int) fs * 7, 1000.0, fs, 0.25f);
    auto part = [&tone] (int from, int to)
    {
        Signal s;
        for (const auto& c : tone)
            s.emplace_back (c.begin() + from, c.begin() + to);
        return s;
    };
    const auto& road = ProcessorTestHook::road (*p);
    process (*p, part (0, (int) fs * 4), 512);
    ASSERT_GT (road.autoGainTrimDb, 12.0f);

    setBand (*p, 0, "freq", 5000.0f);
    const auto after = process (*p, part ((int) fs * 4, (int) fs * 7), 512);
    auto peak = [&after] (double fromSeconds, double toSeconds)
    {
        float m = 0.0f;
        for (const auto& c : after)
            for (int i = (int) (fromSeconds * fs); i < (int) (toSeconds * fs); ++i)
                m = std::max (m, std::abs (c[(size_t) i]));
        return m;
    };
    // Held, the notch away from the tone gives the tone back as it came in.
    const float held = peak (2.5, 3.0);
    EXPECT_NEAR (held, 0.25f, 0.03f);
    // Within 0.1 s of the move the output is back within 6 dB of the held level, and stays
    // there; before the mend it stood 18 dB over it for more than a second.
    EXPECT_LE (peak (0.1, 2.5), 2.0f * held) << "trim " << road.autoGainTrimDb;
}

// The ceiling only takes back a lift the trim adds; it is not a fast gain of its own.
// A band moved in every block (as a host's automation moves it) re-makes the prediction
// every block, so the slow measurement never runs and the trim keeps whatever it holds.
// A short loud moment in a boosted region (a tone on a narrow bell), 30 dB over the
// prediction for 40 ms, must not leave the gain cut for everything that follows.
TEST (AutoGain, AShortLoudMomentUnderMovingSettingsLeavesTheGainAsThePredictionHasIt)
{
    constexpr double fs = 48000.0;
    constexpr int block = 512;
    const int length = (int) fs * 3;
    const int burstFrom = (int) (0.5 * fs), burstTo = burstFrom + (int) (0.04 * fs);
    auto run = [&] (bool burst)
    {
        auto p = makeProcessor (fs, block);
        addBand (*p, 0, BandShape::bell, 1000.0f, 18.0f, 10.0f);   // narrow
        set (*p, "auto_gain", 1.0f);
        p->prepareToPlay (fs, block);
        auto input = noise (2, length, 3, 0.05f);
        if (burst)
            for (auto& c : input)
                for (int i = burstFrom; i < burstTo; ++i)
                    c[(size_t) i] += 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / fs);
        Signal output ((size_t) 2);
        for (int start = 0; start < length; start += block)
        {
            setBand (*p, 0, "freq", (start / block) % 2 == 0 ? 1000.0f : 1010.0f);
            Signal part;
            for (const auto& c : input)
                part.emplace_back (c.begin() + start, c.begin() + start + block);
            part = process (*p, part, block);
            for (int c = 0; c < 2; ++c)
                output[(size_t) c].insert (output[(size_t) c].end(), part[(size_t) c].begin(), part[(size_t) c].end());
        }
        EXPECT_GE (ProcessorTestHook::road (*p).autoGainHold, 1) << "the prediction is re-made every block";
        return output;
    };
    auto rms = [&] (const Signal& s)
    {
        double sum = 0.0;
        for (const auto& c : s)
            for (int i = (int) (1.5 * fs); i < length; ++i)
                sum += (double) c[(size_t) i] * c[(size_t) i];
        return std::sqrt (sum / (2.0 * (length - 1.5 * fs)));
    };
    const double without = rms (run (false));
    const double with = rms (run (true));
    // A second after the moment the noise comes out as it does without it; before the
    // mend the ceiling had cut the trim to -18 dB and it stayed there.
    EXPECT_NEAR (db (with), db (without), 0.5);
}

// The prediction weighs the whole spectrum; a program that lives where a curve leaves it
// alone (a tone above a steep low cut) comes out as it went in, and a gain that makes up
// for the cut the prediction sees would lift it by as much. For a while after the change
// the measured loudness keeps the output within 6 dB of the input (a little more for the
// gain's ramp), until the trim has learnt what the curve does.
TEST (AutoGain, ACurveThatLeavesTheProgramAloneDoesNotLiftItAfterTheChange)
{
    constexpr double fs = 48000.0;
    auto p = makeProcessor (fs, 512);
    set (*p, "auto_gain", 1.0f);
    p->prepareToPlay (fs, 512);
    const float level = 0.1f;
    const auto tone = sine (2, (int) fs * 4, 14000.0, fs, level);
    auto part = [&tone] (int from, int to)
    {
        Signal s;
        for (const auto& c : tone)
            s.emplace_back (c.begin() + from, c.begin() + to);
        return s;
    };
    process (*p, part (0, (int) fs), 512);

    addBand (*p, 0, BandShape::lowCut, 8000.0f, 0.0f, 0.7f, BandPlace::stereo, brickwallSlopeIndex);
    const auto after = process (*p, part ((int) fs, (int) fs * 4), 512);
    const auto& road = ProcessorTestHook::road (*p);
    ASSERT_GT (road.autoGainStaticDb, 12.0f) << "the prediction sees most of the spectrum cut";
    auto peakOf = [&after] (double fromSeconds, double toSeconds)
    {
        float m = 0.0f;
        for (const auto& c : after)
            for (int i = (int) (fromSeconds * fs); i < (int) (toSeconds * fs); ++i)
                m = std::max (m, std::abs (c[(size_t) i]));
        return m;
    };
    // Before the mend the tone came out 20 dB up (0.97) until the trim had learnt the cut.
    EXPECT_LE (peakOf (0.0, 0.7), 2.1f * level);
}

// Several bands switched on together with the automatic gain, as a song's first block
// brings them, or switched off under it: the bands fade over their 20 ms and the gain,
// predicted from their curves, moves to meet them. Every block of the change stays within
// 6 dB of the louder of the levels the settings on either side hold. Before, the gain
// glided in dB over 150 ms and met the first part of a boost's fade (linear in amplitude)
// at nearly its old level, some 20 dB over either side; and a cut switched off went on
// being lifted after the cut was gone.
TEST (AutoGain, BandsSwitchedOnOrOffUnderTheGainStayNearTheSettingsLevels)
{
    constexpr double fs = 48000.0;
    constexpr int block = 512;
    struct Case
    {
        const char* name;
        std::vector<float> freqs;
        float gain, q;
        bool switchedOn;
    };
    for (const auto& c : { Case { "four stacked narrow bells", { 1000.0f, 1000.0f, 1000.0f, 1000.0f }, 20.0f, 8.0f, true },
                           Case { "three stacked wide bells", { 300.0f, 300.0f, 300.0f }, 20.0f, 1.0f, true },
                           Case { "five bells apart", { 100.0f, 400.0f, 1600.0f, 4000.0f, 9000.0f }, 20.0f, 4.0f, true },
                           Case { "three stacked wide cuts", { 2000.0f, 2000.0f, 2000.0f }, -20.0f, 0.5f, false },
                           Case { "three stacked wide boosts", { 300.0f, 300.0f, 300.0f }, 20.0f, 1.0f, false } })
    {
        SCOPED_TRACE (c.name);
        auto p = makeProcessor (fs, block);
        if (! c.switchedOn)
        {
            for (size_t b = 0; b < c.freqs.size(); ++b)
                addBand (*p, (int) b, BandShape::bell, c.freqs[b], c.gain, c.q);
            set (*p, "auto_gain", 1.0f);
        }
        p->prepareToPlay (fs, block);
        const int settled = (int) fs * 3 / block * block;
        const auto input = noise (2, settled + (int) fs * 3, 11, 0.25f);
        auto part = [&input] (int from, int to)
        {
            Signal s;
            for (const auto& ch : input)
                s.emplace_back (ch.begin() + from, ch.begin() + to);
            return s;
        };
        auto blockPeaks = [] (const Signal& out)
        {
            std::vector<float> peaks;
            for (size_t start = 0; start + block <= out[0].size(); start += block)
            {
                float m = 0.0f;
                for (const auto& ch : out)
                    for (size_t i = start; i < start + block; ++i)
                        m = std::max (m, std::abs (ch[i]));
                peaks.push_back (m);
            }
            return peaks;
        };
        // The settings' own level: the loudest block of the last second.
        auto heldOf
            = [] (const std::vector<float>& peaks) { return *std::max_element (peaks.end() - (int) (fs / block), peaks.end()); };

        const float before = heldOf (blockPeaks (process (*p, part (0, settled), block)));
        for (size_t b = 0; b < c.freqs.size(); ++b)
            if (c.switchedOn)
                addBand (*p, (int) b, BandShape::bell, c.freqs[b], c.gain, c.q);
            else
                setBand (*p, (int) b, "on", 0.0f);
        if (c.switchedOn)
            set (*p, "auto_gain", 1.0f);
        const auto peaks = blockPeaks (process (*p, part (settled, (int) input[0].size()), block));
        const float held = std::max (before, heldOf (peaks));
        for (size_t b = 0; b < peaks.size(); ++b)
            EXPECT_LE (db (peaks[b] / held), 6.0) << "block " << b << " peak " << peaks[b] << " held " << held;
    }
}
