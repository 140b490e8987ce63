#include "dsp/rack/RackSlotParams.h"
#include "dsp/rack_tone/Ax102Engine.h"
#include "dsp/rack_tone/Ax102Tables.h"
#include "dsp/rack_tone/Ax102Tapers.h"
#include "dsp/rack_tone/ToneKernelCache.h"

#include "ToneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <random>
#include <vector>

namespace
{
    using toneTest::rmsDb;
    using toneTest::sine;

    Ax102Params defaults()
    {
        Ax102Params p;
        return defaultAx102Params (p);
    }

    struct Machine
    {
        std::unique_ptr<Ax102Engine> engine = std::make_unique<Ax102Engine>();
        double fs = 48000.0;
        float mix = 1.0f;
        float lastInPeak = 0.0f, lastOutPeak = 0.0f;

        /** Processes the two signals in place in blocks; channels 1 processes only the left. */
        void operator() (const Ax102Params& p, std::vector<float>& left, std::vector<float>& right, int channels = 2, int block = 512)
        {
            if (left.empty())
                return;
            const auto last = toneTest::processInBlocks (*engine, p, left, right, fs, mix, channels, block);
            lastInPeak = last.in;
            lastOutPeak = last.out;
        }

        std::vector<float> mono (const Ax102Params& p, std::vector<float> signal)
        {
            auto right = signal;
            (*this) (p, signal, right);
            return signal;
        }
    };

    /** The complex amplitude of the component at hz over [from, from + length). */
    std::complex<double> component (const std::vector<float>& v, double hz, double fs, size_t from, size_t length)
    {
        std::complex<double> sum = 0.0;
        for (size_t i = from; i < from + length; ++i)
            sum += (double) v[i] * std::exp (std::complex<double> (0.0, -2.0 * M_PI * hz * (double) i / fs));
        return 2.0 * sum / (double) length;
    }

    /** The knob (0.002 .. 0.999) whose level toDb maps to db, by bisection. */
    float knobFor (double (*toDb) (double), double db)
    {
        float lo = 0.002f, hi = 0.999f;
        for (int i = 0; i < 40; ++i)
            (toDb (0.5 * (lo + hi)) < db ? lo : hi) = 0.5f * (lo + hi);
        return lo;
    }
}

TEST (Ax102Tables, GeneratedShapesKeepTheirAnchors)
{
    EXPECT_EQ (ax102CurveX[0], 0.0);
    EXPECT_DOUBLE_EQ (ax102CurveX[1], 0.0001);
    EXPECT_EQ (ax102CurveX[399], 40.0);
    EXPECT_NEAR (ax102CurveX[399] - ax102CurveX[398], ax102CurveLastStep, 1e-9);
    for (int i = 2; i < 400; ++i)
        ASSERT_NEAR (ax102CurveX[i] / ax102CurveX[i - 1], ax102CurveX[2] / ax102CurveX[1], 1e-9) << i;
    EXPECT_NEAR (ax102CurveX[2] / ax102CurveX[1], 1.0329, 1e-4);

    for (const auto& row : ax102FitRows)
    {
        ASSERT_GE (row.count, 1);
        ASSERT_LE (row.count, 13);
    }
    for (int s = 0; s < 4; ++s)
    {
        double lowest = 1.0, highest = 0.0, sum = 0.0;
        for (float d : ax102WowTables[s])
        {
            lowest = std::min (lowest, (double) d);
            highest = std::max (highest, (double) d);
            sum += d;
        }
        EXPECT_NEAR (sum / ax102WowLength, 6e-5, 1e-7) << s;
        EXPECT_GT (lowest, 0.0) << s;   // the transport never runs ahead of the head
        EXPECT_LT (highest, 1.2e-4) << s;
    }
}

TEST (Ax102Engine, FitIndexAndLatencyByRate)
{
    auto p = defaults();   // Repro, 15 IPS, 456, 1/2 in, NAB
    EXPECT_EQ (ax102FitIndex (p), 148);
    p.l_path = 0, p.l_ips = 0, p.l_tape = 0, p.l_width = 0;
    EXPECT_EQ (ax102FitIndex (p), 0);
    p.l_path = 1, p.l_ips = 3, p.l_tape = 3, p.l_width = 2, p.l_emph = true;
    EXPECT_EQ (ax102FitIndex (p), 191);
    p.l_path = 3;
    EXPECT_EQ (ax102FitIndex (p), 191);   // "Thru" keeps the repro row for the display
    p.l_path = 2;
    EXPECT_EQ (ax102FitIndex (p), 192);

    const struct { double fs; int samples; } rates[] { { 44100, 60 }, { 48000, 60 }, { 59999, 60 }, { 60000, 56 }, { 96000, 56 }, { 192000, 56 } };
    for (const auto& r : rates)
        EXPECT_EQ (ax102LatencySamples (r.fs), r.samples) << r.fs;
}

// The head delay takes back the transport's mean delay and the sections' group delay, so
// the wet path lies on the reported latency in every row and a dry/wet mix does not comb.
TEST (Ax102Engine, WetPathSitsOnTheLatencyInEveryRow)
{
    for (double fs : { 44100.0, 48000.0, 96000.0 })
        for (int path : { 0, 1 })
            for (int speed = 0; speed < 4; ++speed)
                for (int width : { 0, 2 })
                    for (bool ccir : { false, true })
                    {
                        auto p = defaults();
                        p.l_path = path, p.l_ips = speed, p.l_width = width, p.l_emph = ccir, p.l_wf = false;
                        Machine run;
                        run.fs = fs;
                        const auto in = sine ((size_t) (0.25 * fs), 1000.0, fs, 0.05f);
                        const auto out = run.mono (p, in);
                        const size_t from = (size_t) (0.1 * fs), length = (size_t) (0.1 * fs);
                        const double phase = std::arg (component (out, 1000.0, fs, from, length) / component (in, 1000.0, fs, from, length));
                        const double period = fs / 1000.0, latency = ax102LatencySamples (fs);
                        const double delay = latency + std::remainder (-phase / (2.0 * M_PI) * period - latency, period);
                        EXPECT_NEAR (delay, ax102LatencySamples (fs), 0.1) << fs << " path " << path << " speed " << speed << " width " << width << " ccir " << ccir;
                    }
}

TEST (Ax102Engine, ThruIsTheDelayedDryAtAnyMix)
{
    for (float mix : { 0.0f, 0.3f, 1.0f })
    {
        auto p = defaults();
        p.l_path = 3;
        Machine run;
        run.mix = mix;
        const auto in = sine (4096, 440.0, 48000.0, 0.7f);
        auto left = in, right = in;
        run (p, left, right);
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_EQ (left[i], i >= 60 ? in[i - 60] : 0.0f) << mix << " at " << i;
        EXPECT_FLOAT_EQ (run.lastOutPeak, 0.7f);
    }
}

TEST (Ax102Engine, InputPathPlaysTheElectronicsOnly)
{
    auto p = defaults();
    p.l_path = 2;
    p.l_hiss = false;
    const auto in = sine (24000, 1000.0, 48000.0, 0.9f);

    Machine run;
    p.l_rec = 1.0f;   // drive that a tape curve would compress hard
    const auto out = run.mono (p, in);
    EXPECT_EQ (run.engine->row, 192);
    EXPECT_NEAR (rmsDb (out, 12000) - rmsDb (in, 12000), 0.0, 0.3);

    auto tape = p;
    tape.l_path = 1;
    Machine tapeRun;
    EXPECT_LT (rmsDb (tapeRun.mono (tape, in), 12000) - rmsDb (in, 12000), -1.0);

    // Neither the transport nor the hiss generator takes part: wow on or off, hiss seed
    // changed, the output is the same to the bit.
    auto still = p;
    still.l_wf = false;
    Machine stillRun;
    EXPECT_EQ (stillRun.mono (still, in), out);
    auto hiss = p, hissOther = p;
    hiss.l_hiss = hissOther.l_hiss = true;
    Machine a, b;
    const auto withHiss = a.mono (hiss, in);
    b.engine->prepare (48000.0);
    b.engine->channel[0].hiss = 12345u;
    b.engine->channel[1].hiss = 678u;
    EXPECT_EQ (b.mono (hissOther, in), withHiss);

    // The transformer is in the path: switching it out changes the output.
    auto plain = p;
    plain.l_xfmr = false;
    Machine plainRun;
    EXPECT_NE (plainRun.mono (plain, in), out);
}

TEST (Ax102Engine, CalAndRecMoveTheDriveAndAutoGainKeepsTheLevel)
{
    const auto in = sine (24000, 1000.0, 48000.0, 0.02f);   // well under every curve's knee
    Machine reference;
    const double nominal = rmsDb (reference.mono (defaults(), in), 12000);

    for (int cal = 0; cal < 4; ++cal)
        for (float rec : { 0.4f, 0.63501f, 0.9f })
        {
            auto p = defaults();
            p.l_cal = cal;
            p.l_rec = rec;
            Machine run;
            EXPECT_NEAR (rmsDb (run.mono (p, in), 12000), nominal, 0.5) << cal << " " << rec;

            // Without auto gain the record level shows through (the cal level is taken back).
            p.l_autogain = false;
            Machine manual;
            EXPECT_NEAR (rmsDb (manual.mono (p, in), 12000) - nominal, ax102RecLevelToDb (rec), 0.5) << cal << " " << rec;
        }

    // The drive follows the very next block, without rebuilding the filters (no row change,
    // so the response's states carry on).
    Machine run;
    auto p = defaults();
    auto left = sine (4096, 1000.0, 48000.0, 0.8f), right = left;
    run (p, left, right);
    const float before = run.engine->gainReadingDb;
    p.l_cal = 3;
    std::vector<float> l2 (512, 0.0f), r2 (512, 0.0f);
    for (size_t i = 0; i < 512; ++i)
        l2[i] = r2[i] = 0.8f * (float) std::sin (2.0 * M_PI * 1000.0 * (double) (i + 4096) / 48000.0);
    run (p, l2, r2);
    EXPECT_EQ (run.engine->row, 148);
    EXPECT_GT (before, 3.0f);
    EXPECT_GT (run.engine->gainReadingDb - before, 1.0f);   // +2.4 dB of drive, less what the tape's knee takes
}

TEST (Ax102Engine, ReadoutIsThePeakOutputTimesTheDrive)
{
    for (float rec : { 0.2f, 0.63501f, 0.95f })
        for (float amplitude : { 0.01f, 0.2f, 0.9f })
        {
            auto p = defaults();
            p.l_rec = rec;
            Machine run;
            auto left = sine (2048, 700.0, 48000.0, amplitude), right = left;
            run (p, left, right, 2, 2048);
            double peak = 0.0;
            for (size_t i = 0; i < left.size(); ++i)
                peak = std::max ({ peak, (double) std::abs (left[i]), (double) std::abs (right[i]) });
            const double drive = std::pow (10.0, ax102RecLevelToDb (rec) / 20.0);   // cal "+6 dB" adds 0 dB
            const double expected = std::clamp (20.0 * std::log10 (std::max (peak * drive, 1e-9)) + 6.0, 0.0, 12.0);
            EXPECT_NEAR (run.engine->gainReadingDb, expected, 1e-3) << rec << " " << amplitude;
        }
}

TEST (Ax102Engine, HumFollowsTheMainsOfTheEq)
{
    for (bool ccir : { true, false })
    {
        auto p = defaults();
        p.l_emph = ccir;
        p.l_hiss = true;
        p.l_xtalk = false;
        Machine run;
        std::vector<float> left (48000, 0.0f), right = left;
        run (p, left, right);
        const double mains = ccir ? 50.0 : 60.0, other = ccir ? 60.0 : 50.0;
        const double first = std::sqrt (2.0) * std::pow (10.0, -4.17), second = std::sqrt (2.0) * std::pow (10.0, -4.14);
        EXPECT_NEAR (std::abs (component (left, mains, 48000.0, 0, 48000)), first, 0.03 * first) << ccir;
        EXPECT_NEAR (std::abs (component (left, 2 * mains, 48000.0, 0, 48000)), second, 0.03 * second) << ccir;
        EXPECT_LT (std::abs (component (left, other, 48000.0, 0, 48000)), 0.05 * first) << ccir;
        EXPECT_LT (std::abs (component (left, 2 * other, 48000.0, 0, 48000)), 0.05 * second) << ccir;
    }
}

TEST (Ax102Engine, CrosstalkCarriesTheOtherChannelAndAMonoBayHasNone)
{
    auto p = defaults();
    p.l_wf = false;
    const double fs = 48000.0;
    Machine run;
    auto left = sine (48000, 100.0, fs, 0.3f);
    std::vector<float> right (left.size(), 0.0f);
    run (p, left, right);
    // The leak is the two crosstalk filters' gain at 100 Hz.
    const std::complex<double> s (0.0, 2.0 * M_PI * 100.0);
    const double leak = std::abs ((0.038710321196923386 * s + 25.06222540699577) / (s + 10.850960529049559)
                                  * (s + 23305.920249189054) / (s + 376991.1184307752));
    const double ratio = std::abs (component (right, 100.0, fs, 24000, 24000)) / std::abs (component (left, 100.0, fs, 24000, 24000));
    EXPECT_NEAR (ratio, leak, 0.02 * leak);

    // One channel: the same as two with crosstalk off.
    auto in = sine (8192, 300.0, fs, 0.4f);
    auto stereoOff = p;
    stereoOff.l_xtalk = false;
    Machine a, b;
    auto l1 = in, r1 = in;
    a (p, l1, r1, 1);
    auto l2 = in, r2 = in;
    b (stereoOff, l2, r2, 2);
    EXPECT_EQ (l1, l2);
    EXPECT_EQ (r1, in);   // untouched
}

TEST (Ax102Engine, ZeroDelayRespondsAtOnce)
{
    prepareToneKernels();
    Machine run;
    run.engine->zeroLatency = true;
    std::vector<float> impulse (4096, 0.0f);
    impulse[0] = 0.5f;
    const auto out = run.mono (defaults(), impulse);
    size_t peak = 0;
    for (size_t i = 0; i < out.size(); ++i)
        if (std::abs (out[i]) > std::abs (out[peak]))
            peak = i;
    EXPECT_LE (peak, 8u);
}

// With "Rack Zero Delay" the transport's delay is counted from its lowest point, and even
// there the line reads one oversampled sample back: never the sample being written.
TEST (Ax102Engine, ZeroDelayTransportNeverDropsBelowOneOversampledSample)
{
    prepareToneKernels();
    auto p = defaults();
    int lowest = 0;
    for (int j = 1; j < ax102WowLength; ++j)
        if (ax102WowTables[p.l_ips][j] < ax102WowTables[p.l_ips][lowest])
            lowest = j;
    for (double fs : { 48000.0, 96000.0 })
    {
        Machine run;
        run.fs = fs;
        run.engine->zeroLatency = true;
        run.engine->prepare (fs);
        std::vector<float> impulse (2048, 0.0f), right (2048, 0.0f);
        impulse[0] = 0.5f;
        run.engine->clock = lowest / ax102WowRate;   // the table's lowest entry
        run (p, impulse, right);
        EXPECT_EQ (impulse[0], 0.0f) << fs;
        EXPECT_NE (impulse[1], 0.0f) << fs;
    }
}

// A non-finite sample in one channel reaches the other's crosstalk filters; both channels
// start over after the block instead of staying silent.
TEST (Ax102Engine, NonFiniteInputOnOneChannelClearsAndBothRecover)
{
    auto p = defaults();
    Machine run;
    std::vector<float> left (512, 0.0f), right (512, 0.0f);
    left[100] = std::numeric_limits<float>::quiet_NaN();
    run (p, left, right);

    const auto tone = sine (24000, 1000.0, 48000.0, 0.1f);
    auto l = tone, r = tone;
    run (p, l, r);
    Machine fresh;
    auto fl = tone, fr = tone;
    fresh (p, fl, fr);
    for (size_t i = 0; i < l.size(); ++i)
        ASSERT_TRUE (std::isfinite (l[i]) && std::isfinite (r[i])) << i;
    EXPECT_NEAR (rmsDb (l, 12000), rmsDb (fl, 12000), 0.1);
    EXPECT_NEAR (rmsDb (r, 12000), rmsDb (fr, 12000), 0.1);
    for (const auto& c : run.engine->channel)
        EXPECT_TRUE (std::isfinite (c.transformer + c.fixed.s1 + c.h1.s1 + c.h2.s1));
}

// A bay can be fed far above full scale (a hundred bands of boost before the rack). At
// every corner of the machine's settings, loud noise gives a bounded, finite output and
// the machine falls silent after the input does. A song of random settings (the Input
// path, the transformer on, the Rec and Repro levels apart) once drove the transformer's
// core past the end of its fitted magnetisation curve, where the flux ran away to the
// output's last-resort bound within a block.
struct Ax102Corner { int path; bool autoGain; float rec, repro; bool transformer; int speed, tape; float level; };

class Ax102Extremes : public ::testing::TestWithParam<Ax102Corner> {};

TEST_P (Ax102Extremes, LoudNoiseStaysBoundedAndSilenceFollowsSilence)
{
    const auto c = GetParam();
    auto p = defaults();
    p.l_path = c.path;
    p.l_autogain = c.autoGain;
    p.l_rec = c.rec;
    p.l_repro = c.repro;
    p.l_xfmr = c.transformer;
    p.l_ips = c.speed;
    p.l_tape = c.tape;
    p.l_hiss = false;
    Machine run;
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-c.level, c.level);
    std::vector<float> left (48000 * 2), right (left.size());
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = noise (random);
        right[i] = noise (random);
    }
    run (p, left, right);
    float peak = 0.0f;
    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i])) << i;
        peak = std::max ({ peak, std::abs (left[i]), std::abs (right[i]) });
    }
    // The most the machine adds: Rec, Cal and Repro at their tops, the tape curve's lift
    // and the low shelf of its reproduce path; far below what runaway state would make.
    EXPECT_LT (peak, 100.0f * c.level);

    std::vector<float> quietL (48000 * 3, 0.0f), quietR (quietL.size(), 0.0f);
    run (p, quietL, quietR);
    float tail = 0.0f;
    for (size_t i = quietL.size() - 24000; i < quietL.size(); ++i)
        tail = std::max ({ tail, std::abs (quietL[i]), std::abs (quietR[i]) });
    EXPECT_LT (tail, 1.0e-4f * c.level) << "peak while playing " << peak;
}

INSTANTIATE_TEST_SUITE_P (Corners, Ax102Extremes, ::testing::Values (
    Ax102Corner { 2, false, 0.5f, 0.9f, true, 2, 3, 1000.0f },   // the song: Input path, Repro up, the transformer on
    Ax102Corner { 2, false, 1.0f, 1.0f, true, 0, 0, 1000.0f },
    Ax102Corner { 2, false, 1.0f, 1.0f, false, 3, 3, 1000.0f },
    Ax102Corner { 2, true, 1.0f, 1.0f, true, 3, 1, 1.0f },
    Ax102Corner { 0, false, 1.0f, 1.0f, true, 0, 0, 1000.0f },
    Ax102Corner { 1, false, 1.0f, 1.0f, true, 3, 3, 1000.0f },
    Ax102Corner { 1, true, 1.0f, 1.0f, true, 1, 2, 1000.0f },
    Ax102Corner { 1, false, 0.002f, 1.0f, true, 2, 1, 1000.0f },
    Ax102Corner { 0, true, 0.002f, 0.002f, false, 0, 3, 1.0f },
    Ax102Corner { 1, false, 1.0f, 1.0f, true, 0, 3, 4.0f }));

// A switch between the tape and the input path under loud noise, Auto Gain off: the
// record level moves from the tape's drive to the electronics' gain, and the first
// milliseconds of the new path play no louder than either path settles at.
TEST (Ax102Engine, ASwitchBetweenTapeAndInputPathsPlaysNeitherPathsLevelHot)
{
    constexpr int syncPath = 0, inputPath = 2;
    const struct
    {
        int from, to;
        double recDb;
    } cases[] {
        { syncPath, inputPath, -28.6 },   // was 25 dB hot for a millisecond
        { inputPath, syncPath, -28.6 },
        { syncPath, inputPath, 9.0 },
        { inputPath, syncPath, 9.0 },
    };
    for (const auto& c : cases)
    {
        auto p = defaults();
        p.l_autogain = false, p.l_wf = false, p.l_hiss = false, p.l_xfmr = false;
        p.l_rec = knobFor (ax102RecLevelToDb, c.recDb);
        auto after = p;
        p.l_path = c.from;
        after.l_path = c.to;
        const auto jump = toneTest::noiseJumpPeaks<Ax102Engine> (p, after, 960);
        EXPECT_LE (jump.transition, 1.5 * jump.settled) << c.from << " -> " << c.to << " at " << c.recDb << " dB";
    }
}

// From the input path to the tape with the record level lowered 30 dB and the reproduce
// level raised as much, both taken at once with the switch: the transport still holds
// the input path's last milliseconds, recorded at the old, hot record level, and they
// come off it at the reproduce level they went on with.
TEST (Ax102Engine, ASwitchToTheTapeUnderARaisedReproduceLevelPlaysTheTransportAtItsOwnLevel)
{
    constexpr int reproPath = 1, inputPath = 2;
    auto before = defaults();
    before.l_autogain = false, before.l_hiss = false, before.l_xfmr = false, before.l_wf = true;
    before.l_path = inputPath;
    before.l_rec = knobFor (ax102RecLevelToDb, 6.0);
    before.l_repro = knobFor (ax102ReproLevelToDb, -23.0);
    auto after = before;
    after.l_path = reproPath;
    after.l_rec = knobFor (ax102RecLevelToDb, -24.0);
    after.l_repro = knobFor (ax102ReproLevelToDb, 7.0);

    const auto jump = toneTest::noiseJumpPeaks<Ax102Engine> (before, after, 960);
    EXPECT_LE (jump.transition, 1.5 * jump.settled) << "settled " << jump.settled;
}

// From the tape under Auto Gain at a mix of 95 % to the input path with its levels 14 dB
// above it and a mix of 19 %: the switch takes the levels at once, and the mix, on its
// 10 ms glide, weighed the hotter wet at nearly the old share for the first milliseconds.
TEST (Ax102Engine, ASwitchThatTakesTheLevelsAtOnceTakesALoweredMixWithThem)
{
    constexpr int syncPath = 0, inputPath = 2;
    auto before = defaults();
    before.l_hiss = false, before.l_xfmr = false;
    before.l_path = syncPath;
    before.l_autogain = true;
    before.l_rec = knobFor (ax102RecLevelToDb, 1.7);
    auto after = before;
    after.l_path = inputPath;
    after.l_autogain = false;
    after.l_rec = knobFor (ax102RecLevelToDb, 8.1);
    after.l_repro = knobFor (ax102ReproLevelToDb, 6.0);

    const auto jump = toneTest::noiseJumpPeaks<Ax102Engine> (before, after, 2400, 0.95f, 0.186f);
    EXPECT_LE (jump.transition, 1.5 * jump.settled) << "settled " << jump.settled;
}

// Out of "Thru", whose levels play no part, with the mix raised from a few percent to
// nearly all wet: the tape had run unheard at its hot levels, so its wet, some 18 dB above
// the new path's, still left the path for the latency while the mix glided up from none
// ("Sync" under Auto Gain); and to the input path the levels, lowered 8 and 17 dB, glided
// down over 15 ms under a mix rising in 10 ms.
TEST (Ax102Engine, ASwitchOutOfThruPlaysNoneOfTheLevelsThatRanUnheard)
{
    constexpr int syncPath = 0, inputPath = 2, thruPath = 3;
    struct Case
    {
        const char* what;
        Ax102Params before, after;
        float mixBefore, mixAfter;
    };
    auto thru = defaults();
    thru.l_hiss = false, thru.l_wf = false, thru.l_xfmr = false, thru.l_autogain = false;
    thru.l_path = thruPath;
    thru.l_ips = 1, thru.l_tape = 3, thru.l_cal = 3, thru.l_width = 1, thru.l_emph = false;
    thru.l_rec = 0.9887f;     // +9.3 dB
    thru.l_repro = 0.9967f;   // +9.1 dB
    auto sync = thru;
    sync.l_path = syncPath;
    sync.l_ips = 3, sync.l_tape = 0, sync.l_cal = 2;
    sync.l_autogain = true, sync.l_xfmr = true;
    sync.l_rec = 0.3153f;
    sync.l_repro = 0.5998f;

    auto thruCcir = thru;
    thruCcir.l_tape = 0, thruCcir.l_cal = 2, thruCcir.l_emph = true, thruCcir.l_xfmr = true;
    thruCcir.l_rec = 0.913f;      // +7.5 dB
    thruCcir.l_repro = 0.9993f;   // +9.3 dB
    auto input = thruCcir;
    input.l_path = inputPath;
    input.l_ips = 2, input.l_tape = 2, input.l_cal = 1, input.l_width = 0, input.l_xfmr = false, input.l_xtalk = true;
    input.l_rec = 0.6184f;     // -0.4 dB
    input.l_repro = 0.5997f;   // -7.4 dB

    const Case cases[] {
        { "to Sync under Auto Gain", thru, sync, 0.712f, 0.987f },
        { "to the input path, the levels lowered", thruCcir, input, 0.091f, 0.985f },
    };
    for (const auto& c : cases)
    {
        const auto jump = toneTest::noiseJumpPeaks<Ax102Engine> (c.before, c.after, 2400, c.mixBefore, c.mixAfter);
        EXPECT_LE (jump.transition, 1.5 * jump.settled) << c.what << ": settled " << jump.settled;
    }
}
