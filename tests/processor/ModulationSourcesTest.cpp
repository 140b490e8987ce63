// Modulation sources, link sums, the transport and the detectors that feed links.

#include "RenderHelpers.h"

#include "processor/ModulationSources.h"
#include "processor/Transport.h"
#include "tests/processor/ProcessorTestHook.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace render;

namespace
{
    // Checks, without rendering audio in most cases, how modulation values are made and handed on:
    // sources times link depths become per-row sums, and publish() copies sources and sums into
    // atomics that can be read elsewhere. The transport tests set atomics or a play head on a
    // processor and read back the result of readTransport. The detectors are fed plain sample
    // blocks and keep state from one call to the next, so block order and resets matter. The last
    // test runs a whole processor to see a stopped band's sources return to zero.
    constexpr double fs = 48000.0;

    struct StoppedPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (90.0);
            info.setPpqPosition (33.5);
            info.setIsPlaying (false);
            return info;
        }
    };

    // Returns a filled Optional whose PositionInfo holds no PPQ position, so a caller has to check
    // the position separately from the presence of the info.
    struct NoPositionPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (1.0);   // ignored: at or below 1 BPM
            return info;
        }
    };
}

// Each link adds source value times depth into the row and target it names. The two dynamics links
// give 0.5 * (0.4 - 0.1) = 0.15 in band 7. A band index of -1 stands for the global row, as source
// and as target: 0.25 * 0.5 = 0.125 lands there.
TEST (ModulationMatrix, LinksFromTheSameSourceAddUp)
{
    ModulationMatrix m;
    m.modSources[3][modsource::dynamics] = 0.5f;
    m.modSources[ModulationMatrix::globalRow][modsource::envelope] = 0.25f;

    links::DecodedLinks decoded;
    decoded.links[0] = links::Link (modsource::dynamics, 3, modtarget::dynRange, 7, 0.4f);
    decoded.links[1] = links::Link (modsource::dynamics, 3, modtarget::dynRange, 7, -0.1f);
    decoded.links[2] = links::Link (modsource::envelope, -1, modtarget::lfoDepth, 7, 1.0f);   // a global source into a band
    decoded.links[3] = links::Link (modsource::envelope, -1, modtarget::unmaskAmount, -1, 0.5f);
    decoded.count = 4;
    m.sumLinks (decoded);

    EXPECT_FLOAT_EQ (m.linkSums[7][modtarget::dynRange], 0.5f * 0.3f);
    EXPECT_FLOAT_EQ (m.linkSums[7][modtarget::lfoDepth], 0.25f);
    EXPECT_FLOAT_EQ (m.linkSums[ModulationMatrix::globalRow][modtarget::unmaskAmount], 0.125f);
    // The source's own band gets nothing: a link writes to its target row alone.
    EXPECT_FLOAT_EQ (m.linkSums[3][modtarget::dynRange], 0.0f);

    // Fewer links next time: the sums start again from zero.
    decoded.count = 1;
    m.sumLinks (decoded);
    EXPECT_FLOAT_EQ (m.linkSums[7][modtarget::lfoDepth], 0.0f);

    // Only the 0.4 link is left, so the published sum is 0.5 * 0.4 = 0.2.
    m.publish();
    EXPECT_FLOAT_EQ (m.publishedLinkSums[7][modtarget::dynRange].load(), 0.2f);
    EXPECT_FLOAT_EQ (m.publishedSources[3][modsource::dynamics].load(), 0.5f);
}

// After each step the whole published table is compared with the matrix, so a publish that skips
// unchanged or all-zero rows still has to carry the step that brings a row back to zero, or the
// old value would stay on show.
TEST (ModulationMatrix, PublishesEveryChangeIncludingTheReturnToZero)
{
    // Each step sets some sources, publishes, and names what the editor must then read.
    ModulationMatrix m;
    struct Step { int row, kind; float value; };
    const Step steps[] {
        { 42, modsource::dynamics, 0.75f },                          // a band row among zero rows
        { 42, modsource::dynamics, 0.0f },                           // back to 0 while every band row is 0
        { ModulationMatrix::globalRow, modsource::phase, 0.5f },     // the global row alone
        { 99, modsource::spectral, -0.0f },                          // a -0 is a value, published as such
        { 99, modsource::spectral, 0.0f },
        { ModulationMatrix::globalRow, modsource::phase, 0.0f },
    };
    for (const auto& s : steps)
    {
        m.source (s.row, s.kind) = s.value;
        m.publish();
        for (int r = 0; r < ModulationMatrix::numRows; ++r)
            for (int k = 0; k < modsource::count; ++k)
            {
                const float shown = m.publishedSources[r][k].load();
                // Compares bits, because -0.0f == 0.0f is true and an ordinary comparison would
                // let a -0 that was not published pass.
                ASSERT_EQ (std::memcmp (&shown, &m.modSources[r][k], sizeof shown), 0)
                    << "row " << r << " source " << k << " after setting row " << s.row << " to " << s.value;
            }
    }
}

// At 240 BPM a 480-sample block lasts 0.01 s and moves the internal position by 4 beats per second
// * 0.01 = 0.04 beats. The returned struct still shows no known position and a tempo of 120, since
// the internal tempo drives the internal position alone.
TEST (Transport, InternalTransportAdvancesWithoutAHostPosition)
{
    auto p = makeProcessor (fs, 480);
    p->internalTempoBpm.store (240.0);
    p->internalTransportRunning.store (true);
    const auto t = readTransport (*p, 480, 0);
    EXPECT_FALSE (t.positionKnown);
    EXPECT_DOUBLE_EQ (t.position, 0.0);            // the position before the advance
    EXPECT_DOUBLE_EQ (t.tempo, 120.0);             // LFOs keep 120 without a host tempo
    EXPECT_NEAR (p->internalPosBeats.load(), 0.04, 1.0e-12);
    EXPECT_TRUE (p->transportPlaying.load());
    EXPECT_FALSE (p->hostPositionValid.load());

    // 400 BPM gives 400 / 60 * 0.01 = 0.0667 beats for the block; unclamped, 1000 BPM would add
    // 0.1667.
    p->internalTempoBpm.store (1000.0);            // clamped to 400 BPM
    readTransport (*p, 480, 0);
    EXPECT_NEAR (p->internalPosBeats.load(), 0.04 + 0.0666666667, 1.0e-9);

    p->internalTransportRunning.store (false);
    readTransport (*p, 480, 0);
    EXPECT_FALSE (p->transportPlaying.load());
}

TEST (Transport, StoppedHostStillGivesItsPosition)
{
    auto p = makeProcessor (fs, 512);
    StoppedPlayHead head;
    p->setPlayHead (&head);
    // Left running on purpose: a known host position must win over the internal transport even
    // while the host is stopped.
    p->internalTransportRunning.store (true);
    const auto t = readTransport (*p, 512, 0);
    EXPECT_TRUE (t.positionKnown);
    EXPECT_FALSE (t.hostPlaying);
    EXPECT_DOUBLE_EQ (t.position, 33.5);
    EXPECT_DOUBLE_EQ (t.tempo, 90.0);
    EXPECT_FALSE (p->transportPlaying.load());
    EXPECT_DOUBLE_EQ (p->songPosBeats.load(), 33.5);
    EXPECT_DOUBLE_EQ (p->internalPosBeats.load(), 0.0);   // the internal transport waits

    // A later chunk of the same host block lies after the block's start.
    EXPECT_NEAR (readTransport (*p, 512, 512).position, 33.5 + 512.0 / fs * 1.5, 1.0e-12);

    // The info now carries neither a position nor a usable tempo, so the tempo falls back to 120
    // instead of staying at the previous head's 90.
    NoPositionPlayHead none;
    p->setPlayHead (&none);
    const auto u = readTransport (*p, 512, 0);
    EXPECT_FALSE (u.positionKnown);
    EXPECT_DOUBLE_EQ (u.tempo, 120.0);
    // Both play heads are locals destroyed before the processor, so the pointer is taken back
    // while they still exist.
    p->setPlayHead (nullptr);
}

TEST (EnvelopeFollower, RisesWithTheBandItListensTo)
{
    EnvelopeFollower env;
    env.reset();
    EnvelopeSettings settings;
    settings.lowHz = 5000.0f;    // swapped: the follower listens to 1000..5000 Hz
    settings.highHz = 1000.0f;

    // 4800 samples hold exactly 200 cycles of 2 kHz, so playing the same block ten times makes one
    // continuous second without jumps at the joins.
    const auto loud = sine (2, 4800, 2000.0, fs, 0.5f);
    const float* channels[2] { loud[0].data(), loud[1].data() };
    for (int i = 0; i < 10; ++i)
        env.process (channels, 2, 4800, fs, settings);
    EXPECT_NEAR (env.lastHighPassHz, 1000.0f, 0.0f);
    EXPECT_NEAR (env.lastLowPassHz, 5000.0f, 0.0f);
    EXPECT_NEAR (env.envLevelDb.load(), -6.0f, 1.0f);   // a 0.5 sine: -6 dB
    EXPECT_GT (env.envLevelNorm.load(), 0.8f);
    EXPECT_GT (env.valueForSubBlock (16 * 100), 0.8f);

    // Outside its range the level falls away.
    const auto low = sine (2, 4800, 100.0, fs, 0.5f);
    // The same follower goes on without a reset: its level has to fall from about -6 dB, and two
    // seconds of a tone a decade below the lower edge give it time to do so.
    const float* lowChannels[2] { low[0].data(), low[1].data() };
    for (int i = 0; i < 20; ++i)
        env.process (lowChannels, 2, 4800, fs, settings);
    EXPECT_LT (env.envLevelDb.load(), -30.0f);
}

TEST (TonalityDetector, ToneIsTonalAndNoiseIsNot)
{
    // One detector per signal, so neither result carries the other's history; the null second
    // channel makes both inputs mono.
    TonalityDetector tone, hiss;
    const auto s = sine (1, 48000, 440.0, fs, 0.5f);
    const auto n = noise (1, 48000, 3, 0.5f);
    tone.process (s[0].data(), nullptr, 48000, fs);
    hiss.process (n[0].data(), nullptr, 48000, fs);
    EXPECT_GT (tone.tonality, 0.9f);
    EXPECT_LT (hiss.tonality, 0.2f);
}

TEST (CorrelationMeter, PhaseSourceReadsTheStereoImage)
{
    CorrelationMeter meter;
    const auto same = sine (2, 4800, 300.0, fs);
    EXPECT_NEAR (meter.process (same[0].data(), same[1].data(), 2, 4800, fs, true, 0.0f), 1.0f, 1.0e-4f);
    auto opposite = same;
    for (auto& v : opposite[1])
        v = -v;
    // Without the reset, what the meter gathered from the identical channels would pull the
    // reading away from -1.
    meter.reset();
    EXPECT_NEAR (meter.process (opposite[0].data(), opposite[1].data(), 2, 4800, fs, true, 0.0f), -1.0f, 1.0e-4f);
    EXPECT_EQ (meter.process (same[0].data(), same[1].data(), 1, 4800, fs, true, 0.0f), 1.0f);   // one channel
    EXPECT_EQ (meter.process (same[0].data(), same[1].data(), 2, 4800, fs, false, 0.7f), 0.0f); // no link uses it
    // The unused call also leaves the running cross sum at zero, so a link made later does not
    // start from old audio.
    EXPECT_EQ (meter.corrCross, 0.0);
}

TEST (ModulationSources, StoppedBandClearsItsSources)
{
    auto p = makeProcessor (fs, 512);
    addBand (*p, 0, 0, 1000.0f, 0.0f, 1.0f);
    setBand (*p, 0, "dyn", 1.0f);
    setBand (*p, 0, "dyn_thr", -40.0f);
    // Prepared again after the band is set up, so that playing starts from these settings.
    p->prepareToPlay (fs, 512);
    process (*p, sine (2, 9600, 1000.0, fs), 512);
    EXPECT_GT (p->modulation.matrix.modSources[0][modsource::sideChain], 0.5f);

    // The four blocks of 512 samples must cover the whole fade-out. Once the band no longer runs,
    // nothing would refresh its sources, so stopping has to zero them, along with the shown
    // dynamic gain and the published copy; otherwise links would go on using the last side-chain
    // value.
    setBand (*p, 0, "used", 0.0f);
    process (*p, sine (2, 2048, 1000.0, fs), 512);   // fades out, then stops
    EXPECT_EQ (ProcessorTestHook::bandStage (*p).activeBandCount, 0);
    EXPECT_EQ (p->modulation.matrix.modSources[0][modsource::sideChain], 0.0f);
    EXPECT_EQ (p->modulation.matrix.modSources[0][modsource::dynamics], 0.0f);
    EXPECT_EQ (p->analysis.bands[0].dynGainDb.load(), 0.0f);
    EXPECT_FLOAT_EQ (p->modulation.matrix.publishedSources[0][modsource::sideChain].load(), 0.0f);
}
