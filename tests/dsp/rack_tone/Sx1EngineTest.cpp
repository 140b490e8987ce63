#include "dsp/rack_tone/Sx1Engine.h"
#include "dsp/rack/ModuleKinds.h"
#include "dsp/rack/RackLatency.h"
#include "dsp/rack/RackSlotParams.h"
#include "dsp/rack/SlotDispatch.h"
#include "dsp/rack_tone/Sx1Tapers.h"
#include "dsp/rack_tone/ToneDispatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
    constexpr double fs = 48000.0;

    std::vector<float> whiteNoise (size_t n, float amplitude, unsigned seed)
    {
        std::vector<float> v (n);
        for (auto& x : v)
        {
            seed = seed * 1664525u + 1013904223u;
            x = amplitude * ((float) (seed >> 8) / 8388608.0f - 1.0f);
        }
        return v;
    }

    /** White noise through a 5 kHz high-pass and a 10 kHz low-pass (second order each). */
    std::vector<float> sibilance (size_t n, float amplitude, unsigned seed)
    {
        auto v = whiteNoise (n, 1.0f, seed);
        auto biquad = [&v] (double f0, bool highPass) {
            const double w = 2.0 * M_PI * f0 / fs, alpha = std::sin (w) / (2.0 * M_SQRT1_2), c = std::cos (w);
            const double a0 = 1.0 + alpha;
            const double b0 = (highPass ? (1.0 + c) : (1.0 - c)) / 2.0 / a0, b1 = (highPass ? -(1.0 + c) : (1.0 - c)) / a0;
            const double a1 = -2.0 * c / a0, a2 = (1.0 - alpha) / a0;
            double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
            for (auto& s : v)
            {
                const double y = b0 * s + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
                x2 = x1; x1 = s; y2 = y1; y1 = y;
                s = (float) y;
            }
        };
        biquad (5000.0, true);
        biquad (5000.0, true);
        biquad (10000.0, false);
        double peak = 0;
        for (float s : v)
            peak = std::max (peak, (double) std::abs (s));
        for (auto& s : v)
            s = (float) (s * amplitude / peak);
        return v;
    }

    /** A voiced tone: the first eight harmonics of 150 Hz, falling 6 dB per octave. */
    std::vector<float> voice (size_t n, float amplitude)
    {
        std::vector<float> v (n);
        for (size_t i = 0; i < n; ++i)
        {
            double s = 0;
            for (int h = 1; h <= 8; ++h)
                s += std::sin (2.0 * M_PI * 150.0 * h * (double) i / fs) / h;
            v[i] = (float) (amplitude * s / 2.0);
        }
        return v;
    }

    /** Tone, burst, tone, burst, tone: the bursts replace the tone over [start, start + length). */
    struct Material
    {
        std::vector<float> signal;
        std::vector<std::pair<size_t, size_t>> bursts;   // start, length
    };

    Material material (float toneAmplitude, const std::vector<float>& burstAmplitudes, size_t burstLength = 7200)
    {
        Material m;
        const size_t gap = 14400;
        m.signal = voice (gap, toneAmplitude);
        unsigned seed = 11u;
        for (float a : burstAmplitudes)
        {
            const auto burst = sibilance (burstLength, a, seed++);
            m.bursts.push_back ({ m.signal.size(), burstLength });
            m.signal.insert (m.signal.end(), burst.begin(), burst.end());
            const auto tone = voice (gap, toneAmplitude);
            m.signal.insert (m.signal.end(), tone.begin(), tone.end());
        }
        return m;
    }

    struct Run
    {
        std::vector<float> left;
        std::vector<float> readouts;   // the third readout after each 512-sample block
    };

    /** Runs a stereo copy through one bay of the slot dispatch. */
    Run render (const Sx1Params& p, std::vector<float> signal, bool zeroLatency = false)
    {
        auto state = std::make_unique<RackSlotState>();
        state->sampleRate = fs;
        RackSlotParams params;
        defaultSlotParams (params);
        params.engineType = moduleKindToDspType (ModuleKind::sx1);
        params.sx1 = p;
        params.zeroLatency = zeroLatency;
        std::vector<float> right = signal, ramp (512, 1.0f);
        Run r;
        for (size_t start = 0; start < signal.size(); start += 512)
        {
            const int n = (int) std::min<size_t> (512, signal.size() - start);
            float* ch[] { signal.data() + start, right.data() + start };
            runSlotEngine (*state, ch, 2, n, params, ramp.data());
            r.readouts.push_back (state->gainReduction.load());
        }
        r.left = std::move (signal);
        return r;
    }

    double rmsDb (const std::vector<float>& v, size_t from, size_t to)
    {
        double s = 0;
        for (size_t i = from; i < to; ++i)
            s += (double) v[i] * v[i];
        return 10.0 * std::log10 (s / (double) (to - from) + 1e-30);
    }

    float knobForDb (double db, double low, double span) { return (float) ((db - low) / span); }

    /** Settings under which white noise is S throughout (loud, bright and noisy enough for
        any threshold), the non-S level at 0 dB and the S level 34 dB below it. */
    Sx1Params noiseIsS()
    {
        Sx1Params p;
        p.w_bright = 0.0f;
        p.w_loud = 0.0f;
        p.w_noise = 0.0f;
        p.w_lvln = 0.7f;    // 0 dB
        p.w_lvls = 0.15f;   // -34 dB
        return p;
    }

    constexpr float noiseSwitchAmplitude = 0.5f;

    /** Stereo white noise (seed 5) through a fresh engine in 512-sample blocks, `before`
        for the first half of `samples` and `after` from then on; the left output's peak
        from sample `from` on. */
    float noiseSwitchPeak (const Sx1Params& before, const Sx1Params& after, size_t samples, size_t from)
    {
        auto e = std::make_unique<Sx1Engine>();
        e->prepare (fs);
        const auto noise = whiteNoise (samples, noiseSwitchAmplitude, 5u);
        std::vector<float> left (512), right (512), ramp (512, 1.0f);
        float peak = 0.0f;
        for (size_t start = 0; start + 512 <= noise.size(); start += 512)
        {
            std::copy (noise.begin() + (long) start, noise.begin() + (long) start + 512, left.begin());
            right = left;
            float* ch[] { left.data(), right.data() };
            float inPeak = 0.0f, outPeak = 0.0f;
            e->process (ch, 2, 512, start >= noise.size() / 2 ? after : before, ramp.data(), fs, inPeak, outPeak);
            if (start >= from)
                for (float v : left)
                    peak = std::max (peak, std::abs (v));
        }
        return peak;
    }
}

TEST (Sx1Latency, DecimationHopAndLatencyFollowTheRateAndSettings)
{
    struct Case { double rate; int decimation; };
    for (const auto& c : { Case { 32000.0, 1 }, Case { 35999.0, 1 }, Case { 44100.0, 2 }, Case { 48000.0, 2 },
                           Case { 88200.0, 4 }, Case { 96000.0, 4 }, Case { 192000.0, 8 } })
    {
        EXPECT_EQ (sx1Decimation (c.rate), c.decimation) << c.rate;
        auto engine = std::make_unique<Sx1Engine>();
        engine->prepare (c.rate);
        EXPECT_EQ (engine->hop, 32 * c.decimation) << c.rate;
    }

    Sx1Params p;
    EXPECT_EQ (sx1LatencySamples (48000.0, p), 1400);
    EXPECT_EQ (sx1LatencySamples (44100.0, p), 1332);
    EXPECT_EQ (sx1LatencySamples (96000.0, p), 2800);
    p.w_srange = true;
    EXPECT_EQ (sx1LatencySamples (48000.0, p), 6200);
    EXPECT_EQ (rackKindLatencySamples (ModuleKind::sx1, 48000.0, p), 6200);
}

TEST (Sx1Engine, MeasuredDelayIsTheReportedLatencyAndRackZeroRemovesOnlyTheAudioDelay)
{
    Sx1Params settings[3];
    settings[1].w_window = 1.0f;
    settings[1].w_xfade = 1.0f;
    settings[2].w_srange = true;
    for (const auto& p : settings)
    {
        const int latency = sx1LatencySamples (fs, p);
        std::vector<float> impulse ((size_t) latency + 2048, 0.0f);
        impulse[0] = 0.5f;
        const auto out = render (p, impulse).left;
        EXPECT_EQ (out[(size_t) latency], 0.5f) << latency;
        for (size_t i = 0; i < out.size(); ++i)
            if (i != (size_t) latency)
                ASSERT_EQ (out[i], 0.0f) << i;
    }

    const int kinds[8] { ModuleKind::sx1, 0, 0, 0, 0, 0, 0, 0 };
    const Sx1Params sx1[8] {};
    EXPECT_EQ (rackLatencySamples (kinds, fs, true, sx1), 0);
    EXPECT_EQ (rackLatencySamples (kinds, fs, false, sx1), 1400);

    // With Rack Zero Delay the same decisions act on the undelayed audio: the gain each
    // output sample meets is the one the delayed path gives that host sample.
    Sx1Params p;
    p.w_lvln = 0.5f;   // about -8 dB on the tone
    p.w_lvls = 0.9f;   // +8 dB on the bursts
    const auto m = material (0.2f, { 0.3f, 0.3f });
    const auto delayed = render (p, m.signal).left;
    const auto undelayed = render (p, m.signal, true).left;
    const size_t latency = 1400;
    int compared = 0;
    for (size_t i = latency; i < m.signal.size(); i += 37)
    {
        if (std::abs (m.signal[i]) < 1e-3f || std::abs (m.signal[i - latency]) < 1e-3f)
            continue;
        const double gainDelayed = delayed[i] / m.signal[i - latency];
        const double gainUndelayed = undelayed[i] / m.signal[i];
        ASSERT_NEAR (gainUndelayed, gainDelayed, 1e-4 * std::max (1.0, gainDelayed)) << i;
        ++compared;
    }
    EXPECT_GT (compared, 1000);
}

TEST (Sx1Engine, BurstsOfSibilanceAreSAndTheVoicedToneIsNot)
{
    const auto m = material (0.2f, { 0.3f, 0.3f });
    const size_t latency = 1400, margin = 1200;

    Sx1Params soloS;
    soloS.w_solos = true;
    const auto s = render (soloS, m.signal);
    Sx1Params soloNonS;
    soloNonS.w_solon = true;
    const auto n = render (soloNonS, m.signal);

    for (const auto& [start, length] : m.bursts)
    {
        const size_t from = start + latency + margin, to = start + latency + length - margin;
        EXPECT_NEAR (rmsDb (s.left, from, to), rmsDb (m.signal, from - latency, to - latency), 0.5);   // S passes
        EXPECT_LT (rmsDb (n.left, from, to), -120.0);                                               // and is muted
        // The third readout: 9 in the blocks of the passage, 0 in the tone between.
        EXPECT_FLOAT_EQ (s.readouts[(start + latency + length / 2) / 512], 9.0f);
    }
    const size_t toneFrom = latency + 2000, toneTo = m.bursts[0].first + latency - 2000;
    EXPECT_LT (rmsDb (s.left, toneFrom, toneTo), -120.0);
    EXPECT_NEAR (rmsDb (n.left, toneFrom, toneTo), rmsDb (m.signal, toneFrom - latency, toneTo - latency), 0.01);
    EXPECT_FLOAT_EQ (s.readouts[toneTo / 512], 0.0f);

    // Both solos give both parts, each at its own level.
    Sx1Params both;
    both.w_solos = both.w_solon = true;
    both.w_lvln = 0.5f;   // -8 dB
    both.w_lvls = 0.9f;   // +8 dB
    const auto b = render (both, m.signal);
    const auto& [start, length] = m.bursts[0];
    const size_t from = start + latency + margin, to = start + latency + length - margin;
    EXPECT_NEAR (rmsDb (b.left, from, to) - rmsDb (m.signal, from - latency, to - latency), 8.0, 0.05);
    EXPECT_NEAR (rmsDb (b.left, toneFrom, toneTo) - rmsDb (m.signal, toneFrom - latency, toneTo - latency), -8.0, 0.05);
}

TEST (Sx1Engine, RunsShorterThanTheWindowNeverBecomeS)
{
    auto e = std::make_unique<Sx1Engine>();
    e->prepare (fs);
    Sx1Params p;
    p.w_window = 1.0f;   // 20 ms: 15 frames of 64 samples
    e->applyParams (p);
    ASSERT_EQ (e->windowFrames, 15);

    const int pattern[][2] { { 30, 0 }, { 14, 1 }, { 30, 0 }, { 15, 1 }, { 30, 0 }, { 1, 1 }, { 30, 0 } };
    std::vector<bool> flags;
    for (const auto& [count, isS] : pattern)
        flags.insert (flags.end(), (size_t) count, isS != 0);
    for (size_t i = 0; i < flags.size(); ++i)
    {
        e->hostCount = (std::int64_t) (i + 1) * e->hop;
        e->pushFrame (flags[i]);
    }
    ASSERT_GE (e->lastFinished, 30 + 14 + 30 + 15 + 30 + 1);
    for (std::int64_t i = 0; i <= e->lastFinished; ++i)
    {
        const bool inLongRun = i >= 74 && i < 89;
        EXPECT_EQ (e->records[(size_t) i].active, inLongRun) << i;
        EXPECT_EQ (e->records[(size_t) i].confirmed, inLongRun) << i;
    }
}

TEST (Sx1Engine, CrossfadesAreRaisedCosinesOfTheCrossfadeLength)
{
    auto e = std::make_unique<Sx1Engine>();
    e->prepare (fs);
    Sx1Params p;   // 5 ms crossfade, 10 ms window
    e->applyParams (p);
    for (int i = 0; i < 120; ++i)
    {
        e->hostCount = (std::int64_t) (i + 1) * e->hop;
        e->pushFrame (i >= 40 && i < 70);
    }
    const std::int64_t half = e->hop / 2;
    const std::int64_t start = e->records[40].position - half, end = e->records[69].position + half;
    const double xf = e->crossfadeSamples;
    ASSERT_NEAR (xf, 240.0, 0.2);

    struct Point { std::int64_t position; double weight; };
    std::vector<Point> expected;
    for (double f : { 1.1, 0.999, 0.75, 0.5, 0.25 })
        expected.push_back ({ start - (std::int64_t) std::ceil (f * xf), 0.0 });
    expected.push_back ({ start, 1.0 });
    expected.push_back ({ (start + end) / 2, 1.0 });
    expected.push_back ({ end - 1, 1.0 });
    for (double f : { 0.0, 0.25, 0.5, 0.75, 1.1 })
        expected.push_back ({ end + (std::int64_t) std::ceil (f * xf), 0.0 });
    for (auto& pt : expected)
        if (pt.weight == 0.0)
        {
            const double d = pt.position < start ? (double) (start - pt.position) : (double) (pt.position - end);
            pt.weight = d < xf ? 0.5 + 0.5 * std::cos (M_PI * d / xf) : 0.0;
        }

    for (const auto& pt : expected)
    {
        double w = -1, g = -1;
        e->membership (pt.position, w, g);
        EXPECT_NEAR (w, pt.weight, 1e-12) << pt.position - start;
        EXPECT_EQ (g, 1.0);
    }
}

TEST (Sx1Engine, SRangeDropsQuietPassagesAndHoldsLoudOnesToSMax)
{
    // S-min -60 dB (default), S-max -20 dB; the S level +12 dB shows which gain a passage got.
    Sx1Params p;
    p.w_srange = true;
    p.w_lvls = 1.0f;
    p.w_loud = 0.0f;   // -100 dB: every burst counts as loud enough
    p.w_smax = knobForDb (-20.0, -80.0, 86.0);
    const float quiet = std::pow (10.0f, -70.0f / 20.0f), middle = std::pow (10.0f, -30.0f / 20.0f), loud = std::pow (10.0f, -8.0f / 20.0f);
    const auto m = material (0.002f, { quiet, middle, loud });
    const auto out = render (p, m.signal).left;
    const size_t latency = (size_t) sx1LatencySamples (fs, p), margin = 1200;

    auto gainIn = [&] (size_t burst) {
        const auto& [start, length] = m.bursts[burst];
        const size_t from = start + latency + margin, to = start + latency + length - margin;
        return rmsDb (out, from, to) - rmsDb (m.signal, from - latency, to - latency);
    };
    EXPECT_NEAR (gainIn (0), 0.0, 0.05);    // below S-min: keeps the non-S gain
    EXPECT_NEAR (gainIn (1), 12.0, 0.05);   // below S-max: the S level, never raised further
    // Above S-max: turned down by its mono peak's excess over S-max (the burst's own peak).
    EXPECT_NEAR (gainIn (2), 12.0 - (-8.0 - -20.0), 0.3);
}

TEST (Sx1Engine, SilenceStaysSilentAndNonFiniteInputNeverSticks)
{
    std::vector<float> silence (48000, 0.0f);
    Sx1Params p;
    p.w_lvls = 1.0f;
    for (float v : render (p, silence).left)
        ASSERT_EQ (v, 0.0f);

    auto m = material (0.2f, { 0.3f });
    for (size_t i = 100; i < 140; ++i)
        m.signal[i] = std::nanf ("");
    const auto out = render (Sx1Params {}, m.signal).left;
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_TRUE (std::isfinite (out[i])) << i;
    EXPECT_EQ (out[100 + 1400], 0.0f);
    EXPECT_EQ (out[5000], m.signal[5000 - 1400]);
}

TEST (Sx1Engine, AudioTheOldSettingsDecidedKeepsTheirLevelsWhenTheRangeLengthensTheDelay)
{
    // White noise is S throughout; the non-S level stands 34 dB above the S level, so
    // audio read before its frames are decided would play 34 dB above every setting's level.
    const Sx1Params a = noiseIsS();
    Sx1Params b = a;
    b.w_srange = true;   // 100 ms more to wait before a passage is decided ...
    b.w_xfade = 0.0f;    // ... and 0.1 ms of crossfade, so the delay grows less than that
    b.w_smin = 0.0f;     // no passage dropped
    b.w_smax = 1.0f;     // and none turned down
    b.w_lvln = a.w_lvls;
    const double sGain = std::pow (10.0, sx1TaperValue (sx1LevelTaper, a.w_lvls) / 20.0);

    const float amplitude = noiseSwitchAmplitude;
    const float peakAfterSwitch = noiseSwitchPeak (a, b, 4 * 48000, 2 * 48000);
    EXPECT_LE (peakAfterSwitch, amplitude * sGain * 1.001);
    EXPECT_GT (peakAfterSwitch, amplitude * sGain * 0.9);
}

TEST (Sx1Engine, ARunTooShortForItsOwnWindowDecidedByAShorterOneStaysAtItsNonSLevel)
{
    auto e = std::make_unique<Sx1Engine>();
    e->prepare (fs);
    Sx1Params a;
    a.w_window = 0.7935f;   // 13.3 ms: 10 frames
    a.w_lvln = 0.15f;       // -34 dB
    a.w_lvls = 0.7f;        // 0 dB
    Sx1Params b = a;
    b.w_window = 0.0f;   // 2 ms: 2 frames
    e->applyParams (a);
    ASSERT_EQ (e->windowFrames, 10);

    // Five S frames between non-S ones, all pushed under the ten-frame window, which would
    // never call them S; the window shortened to two frames decides them at once.
    auto push = [&e] (int count, bool isS)
    {
        for (int i = 0; i < count; ++i)
        {
            e->hostCount += e->hop;
            e->pushFrame (isS);
        }
    };
    push (30, false);
    push (5, true);
    push (5, false);
    e->applyParams (b);
    ASSERT_EQ (e->windowFrames, 2);
    push (20, false);

    const double nonS = std::pow (10.0, sx1TaperValue (sx1LevelTaper, a.w_lvln) / 20.0);
    for (std::int64_t i = 30; i < 35; ++i)
    {
        double weight = 0.0, gain = 0.0, level = 0.0;
        e->membership (e->records[(size_t) i].position, weight, gain, level);
        ASSERT_EQ (weight, 1.0) << i;   // S by the shorter window
        EXPECT_LE (weight * gain * level, nonS * 1.0000001) << i;
    }
}

TEST (Sx1Engine, ShortWindowAndCrossfadeReadOnlyDecidedFrames)
{
    // White noise is S throughout, 34 dB below a 0 dB non-S level. The shortest window
    // counts two whole frames, more than its 2 ms of delay, and the shortest crossfade
    // leaves no room over it: every sample read before its frame was decided played at the
    // non-S level. Held still, and with the crossfade shortened from 15 ms over passages
    // already S (the delay shrinks by 1,066 samples at once), no sample may stand over
    // the S level.
    Sx1Params shortest = noiseIsS();
    shortest.w_window = 0.0f;   // 2 ms: 2 frames
    shortest.w_xfade = 0.0f;    // 0.1 ms
    Sx1Params longFade = shortest;
    longFade.w_xfade = 0.3843f;   // 14.9 ms
    const double sGain = std::pow (10.0, sx1TaperValue (sx1LevelTaper, shortest.w_lvls) / 20.0);

    struct Case
    {
        const char* name;
        Sx1Params before, after;
    };
    for (const auto& c : { Case { "held still", shortest, shortest }, Case { "crossfade shortened", longFade, shortest } })
    {
        const float amplitude = noiseSwitchAmplitude;
        // From past the first delay on, which plays the silence the delay held.
        const float peak = noiseSwitchPeak (c.before, c.after, 2 * 48000, 9600);
        EXPECT_LE (peak, amplitude * sGain * 1.001) << c.name;
        EXPECT_GT (peak, amplitude * sGain * 0.9) << c.name;
    }
}

TEST (Sx1Engine, ALongerDelayNeverPlaysAgainWhatWasPlayedAndReadsAtItsOwnLatencyAfter)
{
    // A burst at unity levels, then silence; the delay is lengthened once the burst has
    // been played out. Reading back over it at once played it a second time, 100 ms of it
    // for the S-range. A later burst must come out at the new latency, as it went in.
    Sx1Params before;   // both levels 0 dB
    Sx1Params rangeOn = before, windowLonger = before, fadeLonger = before;
    rangeOn.w_srange = true;
    windowLonger.w_window = 1.0f;
    fadeLonger.w_xfade = 1.0f;

    const size_t burstFrom = 4800, burstLength = 4800, laterFrom = 48000, samples = 72 * 1024;
    std::vector<float> input (samples, 0.0f);
    const auto burst = sibilance (burstLength, 0.5f, 3u);
    std::copy (burst.begin(), burst.end(), input.begin() + (long) burstFrom);
    std::copy (burst.begin(), burst.end(), input.begin() + (long) laterFrom);
    const size_t playedOut = burstFrom + burstLength + (size_t) sx1LatencySamples (fs, before);
    const size_t switchAt = (playedOut / 512 + 1) * 512;

    struct Case
    {
        const char* name;
        Sx1Params after;
    };
    for (const auto& c : { Case { "S-range on", rangeOn }, Case { "window lengthened", windowLonger },
                           Case { "crossfade lengthened", fadeLonger } })
    {
        const int latency = sx1LatencySamples (fs, c.after);
        // Long enough to read back into the burst.
        ASSERT_GT (latency - sx1LatencySamples (fs, before), (int) (switchAt - playedOut) + 100) << c.name;
        auto e = std::make_unique<Sx1Engine>();
        e->prepare (fs);
        std::vector<float> left (input), right (input), ramp (512, 1.0f);
        for (size_t start = 0; start < samples; start += 512)
        {
            float* ch[] { left.data() + start, right.data() + start };
            float inPeak = 0.0f, outPeak = 0.0f;
            e->process (ch, 2, 512, start >= switchAt ? c.after : before, ramp.data(), fs, inPeak, outPeak);
        }
        float replayed = 0.0f;
        for (size_t i = switchAt; i < laterFrom; ++i)
            replayed = std::max (replayed, std::abs (left[i]));
        EXPECT_LT (replayed, 1.0e-6f) << c.name;
        for (size_t i = laterFrom; i < samples; ++i)
            ASSERT_EQ (left[i], input[i - (size_t) latency]) << c.name << " at " << i;
    }
}

TEST (Sx1Engine, AfterAJumpItPlaysAsAFreshEngineAtTheNewSettings)
{
    // Frames are decided from their own audio, and every level leaves with the frame that
    // carries it: once the old delay and the levels' glides have passed, an engine that
    // jumped plays exactly what one fresh at the new settings plays on the same audio. In
    // the rack these two jumps played, a third of a second and more after the change, a
    // stretch 7 and 13 dB over the louder of the settings around them; fresh at the new
    // settings the engine plays the same stretches (an S passage the new thresholds find
    // in the noise, and a break in the noise's S that the solos play at the +3 dB non-S
    // level), so they are the settings' own sound. Nothing of the old settings may stay.
    auto knobs = [] (bool sRange, bool soloN, bool soloS, std::initializer_list<float> k)
    {
        Sx1Params p;
        p.w_srange = sRange;
        p.w_solon = soloN;
        p.w_solos = soloS;
        float* knob[] { &p.w_lvln, &p.w_lvls, &p.w_window, &p.w_xfade, &p.w_bright, &p.w_loud, &p.w_noise, &p.w_smax, &p.w_smin };
        size_t i = 0;
        for (float v : k)
            *knob[i++] = v;
        return p;
    };
    struct Case
    {
        const char* name;
        Sx1Params before, after;
    };
    const Case cases[] {
        { "both solos off, levels and thresholds lowered, crossfade 85 to 6 ms",
          knobs (false, true, true, { 0.1924f, 0.9786f, 0.9086f, 0.9237f, 0.6899f, 0.9694f, 0.0526f, 0.6515f, 0.5107f }),
          knobs (false, false, false, { 0.0355f, 0.2583f, 0.7702f, 0.2369f, 0.5315f, 0.7917f, 0.5976f, 0.2824f, 0.7997f }) },
        { "S-range off, both solos on, window 17 to 4.5 ms, crossfade 99 to 1.6 ms",
          knobs (true, false, false, { 0.2319f, 0.7133f, 0.9136f, 0.9967f, 0.6041f, 0.2948f, 0.8051f, 0.8543f, 0.9679f }),
          knobs (false, true, true, { 0.7705f, 0.4583f, 0.3710f, 0.1233f, 0.3906f, 0.8177f, 0.8025f, 0.0610f, 0.8995f }) },
    };

    constexpr size_t blockSize = 512, switchBlock = 188, blocks = 2 * switchBlock;   // two seconds each
    const auto left = whiteNoise (blocks * blockSize, 0.5f, 5u), right = whiteNoise (blocks * blockSize, 0.5f, 6u);
    std::vector<float> ramp (blockSize, 1.0f);
    // From the switch on, through an engine that plays `before` up to it, or through a fresh one.
    auto play = [&] (const Case& c, bool jumped)
    {
        auto e = std::make_unique<Sx1Engine>();
        e->prepare (fs);
        std::vector<float> out;
        for (size_t b = jumped ? 0 : switchBlock; b < blocks; ++b)
        {
            std::vector<float> l (left.begin() + (long) (b * blockSize), left.begin() + (long) ((b + 1) * blockSize));
            std::vector<float> r (right.begin() + (long) (b * blockSize), right.begin() + (long) ((b + 1) * blockSize));
            float* ch[] { l.data(), r.data() };
            float inPeak = 0.0f, outPeak = 0.0f;
            e->process (ch, 2, (int) blockSize, b < switchBlock ? c.before : c.after, ramp.data(), fs, inPeak, outPeak);
            if (b >= switchBlock)
                for (size_t i = 0; i < blockSize; ++i)
                    out.insert (out.end(), { l[i], r[i] });
        }
        return out;
    };

    for (const auto& c : cases)
    {
        const auto jumped = play (c, true), fresh = play (c, false);
        ASSERT_EQ (jumped.size(), fresh.size());
        // Past the old delay and a quarter of a second of glides (some 17 of their time constants).
        const size_t settled = 2 * (size_t) (sx1LatencySamples (fs, c.before) + 12000);
        float loudest = 0.0f;
        for (size_t i = settled; i < fresh.size(); ++i)
        {
            ASSERT_NEAR (jumped[i], fresh[i], 1.0e-6f + 1.0e-5f * std::abs (fresh[i])) << c.name << " at " << i / 2;
            loudest = std::max (loudest, std::abs (fresh[i]));
        }
        EXPECT_GT (loudest, 1.0e-3f) << c.name;   // the new settings play something to compare
    }
}

TEST (Sx1Engine, TheReadFadingOutAtTheOldDelayPlaysFramesNotYetDecidedAtTheirLowestLevel)
{
    // Solo S with nothing bright enough to be S, at the shortest window and crossfade, so
    // the delay is barely longer than the analysis: silence. Then S-range on with both
    // solos and white noise S throughout, held 60 dB and more down by the range and the S
    // level, under a non-S level of 0 dB. The delay grows by the range's 100 ms, and the
    // read fades out over 5 ms where it stands: it ran on over frames the new settings had
    // analysed but, waiting for their range, not decided, and played them at once at the
    // new non-S level, far above both settings: it plays the lowest level they may be
    // decided at.
    Sx1Params before;
    before.w_solos = true;
    before.w_bright = 1.0f;
    before.w_window = 0.0f;
    before.w_xfade = 0.0f;
    Sx1Params after = noiseIsS();
    after.w_srange = true;
    after.w_solos = true;
    after.w_solon = true;
    after.w_smin = 0.0f;
    after.w_smax = 0.0f;

    constexpr size_t samples = 4 * 48000;
    const float steadyAfter = noiseSwitchPeak (before, after, samples, samples - 24000);
    const float transition = noiseSwitchPeak (before, after, samples, samples / 2);
    EXPECT_LT (steadyAfter, 1.0e-3f);
    EXPECT_LE (transition, 2.0f * steadyAfter + 1.0e-5f) << "steady after " << steadyAfter;
}
