// Band phase rotation: the angle wrap, the all-pass design, the measured phase shift of
// sines, and the fades that keep angle changes free of clicks.

#include "StereoBlockTestUtils.h"

#include "dsp/eq/PhaseRotator.h"

#include <gtest/gtest.h>

using namespace stereotest;

namespace
{
constexpr int subBlock = 16;

/** Runs a mono signal through a rotator in the processor's 16-sample sub-blocks. */
void rotate (PhaseRotator& r, std::vector<float>& x, const PhaseRotatorDesign& d, bool on, int start = 0, int end = -1)
{
    if (end < 0)
        end = (int) x.size();
    for (int i = start; i < end; i += subBlock)
    {
        float* ch[1] { x.data() + i };
        r.process (ch, 1, std::min (subBlock, end - i), d, on);
    }
}

/** Phase shift in degrees of a sine at hz through a rotator designed for the band. */
double measuredShift (double angle, double bandHz, double q, double probeHz, double fs)
{
    PhaseRotator r;
    r.prepare (fs);
    const int n = (int) (0.2 * fs);
    const auto in = sine (probeHz, fs, n);
    auto out = in;
    rotate (r, out, designPhaseRotator (angle, bandHz, q, fs), true);
    const int from = (int) (0.1 * fs);
    return phaseDifferenceDegrees (measureTone (out.data(), from, n, probeHz, fs).phase,
                                   measureTone (in.data(), from, n, probeHz, fs).phase);
}
} // namespace

TEST (PhaseRotator, WrapTable)
{
    struct Case { double phase; bool invert; double expect; };
    for (auto c : { Case { 90, false, 90 }, Case { -270, false, 90 }, Case { 180, false, 180 },
                    Case { -180, false, 180 }, Case { 30, true, -150 }, Case { 0, true, 180 },
                    Case { 540, false, 180 }, Case { -181, false, 179 }, Case { std::nan (""), false, 0 } })
        EXPECT_DOUBLE_EQ (wrapPhaseDegrees (c.phase, c.invert), c.expect) << c.phase << " " << c.invert;
}

TEST (PhaseRotator, IdentityBelowTwentiethOfADegree)
{
    struct Case { double angle, fs; int sign; };
    for (auto c : { Case { 0.04, 48000, 0 }, Case { -0.04, 48000, 0 }, Case { 0.05, 48000, 1 }, Case { -0.05, 48000, -1 },
                    Case { 90, 0, 0 }, Case { 90, -1, 0 }, Case { std::nan (""), 48000, 0 } })
    {
        const auto d = designPhaseRotator (c.angle, 1000.0, 1.0, c.fs);
        EXPECT_EQ (d.sign, c.sign) << c.angle;
        if (c.sign == 0)
        {
            EXPECT_EQ (d.g, 0.0);
            EXPECT_EQ (d.k, 1.0);
        }
    }

    // An identity design leaves the rotator idle and the signal untouched.
    PhaseRotator r;
    r.prepare (48000);
    auto x = noise (4800);
    const auto in = x;
    rotate (r, x, designPhaseRotator (0.04, 1000, 1, 48000), true);
    EXPECT_TRUE (r.atRest());
    EXPECT_EQ (maxDifference (x.data(), in.data(), 0, 4800), 0.0);

    // 0.05 degrees already turns: the wet part fades in.
    rotate (r, x, designPhaseRotator (0.05, 1000, 1, 48000), true);
    EXPECT_FALSE (r.atRest());
    EXPECT_EQ (r.sign, 1);
}

TEST (PhaseRotator, ShiftsTheBandFrequencyByTheAngle)
{
    struct Case { double angle, bandHz, q, fs; };
    for (auto c : { Case { 90, 1000, 1, 48000 }, Case { -90, 1000, 1, 48000 }, Case { 45, 1000, 0.7, 48000 },
                    Case { -170, 1000, 4, 48000 }, Case { 170, 3000, 1, 44100 }, Case { 90, 1000, 1, 96000 },
                    Case { -60, 200, 2, 192000 }, Case { 120, 10000, 1, 44100 } })
        EXPECT_NEAR (measuredShift (c.angle, c.bandHz, c.q, c.bandHz, c.fs), c.angle, 1.0)
            << c.angle << " deg at " << c.bandHz << " Hz, fs " << c.fs;
}

TEST (PhaseRotator, ShiftTendsToNoneBelowAndFullTurnAbove)
{
    // Unwrapped along a sweep, the lag grows from 0 far below the band to a full turn far above.
    const double fs = 48000;
    double previous = measuredShift (90, 1000, 1, 10, fs), unwrapped = previous;
    EXPECT_NEAR (previous, 0.0, 5.0);
    for (double hz = 10 * 1.25; hz < 22000; hz *= 1.25)
    {
        const double shift = measuredShift (90, 1000, 1, hz, fs);
        double step = shift - previous;
        while (step > 180) step -= 360;
        while (step <= -180) step += 360;
        unwrapped += step;
        previous = shift;
    }
    EXPECT_NEAR (unwrapped, -360.0, 8.0);
}

TEST (PhaseRotator, SignChangeFadesOutThenInWithoutGlide)
{
    const double fs = 48000;
    PhaseRotator r;
    r.prepare (fs);
    auto x = sine (1000, fs, (int) fs);
    const auto plus = designPhaseRotator (10, 1000, 1, fs), minus = designPhaseRotator (-10, 1000, 1, fs);
    rotate (r, x, plus, true, 0, 4800);
    ASSERT_FLOAT_EQ (r.mix, 1.0f);

    // 20 ms (960 samples) to dry, with the old sign running meanwhile.
    int samples = 0;
    while (r.sign == 1 && samples < 4800)
    {
        rotate (r, x, minus, true, 4800 + samples, 4800 + samples + subBlock);
        samples += subBlock;
        if (r.sign == 1)
            EXPECT_GT (r.mix, 0.0f);
    }
    EXPECT_NEAR (samples, 960, subBlock);
    EXPECT_EQ (r.sign, -1);
    EXPECT_EQ (r.logG, std::log (minus.g));   // restarted on the new design at once
    EXPECT_EQ (r.targetLogG, std::log (minus.g));

    // Then 20 ms back in.
    int fadeIn = 0;
    while (r.mix < 1.0f && fadeIn < 4800)
    {
        rotate (r, x, minus, true, 9600 + fadeIn, 9600 + fadeIn + subBlock);
        fadeIn += subBlock;
    }
    EXPECT_NEAR (fadeIn, 960, subBlock);
}

TEST (PhaseRotator, OffFadesToDryAndGoesIdle)
{
    const double fs = 44100;
    PhaseRotator r;
    r.prepare (fs);
    auto x = noise (22050);
    const auto in = x;
    const auto d = designPhaseRotator (60, 2000, 1, fs);
    rotate (r, x, d, true, 0, 4410);
    rotate (r, x, d, false, 4410, 22050);
    EXPECT_TRUE (r.atRest());
    const int dryFrom = 4410 + (int) (0.02 * fs) + subBlock;
    EXPECT_EQ (maxDifference (x.data(), in.data(), dryFrom, 22050), 0.0);
    EXPECT_GT (maxDifference (x.data(), in.data(), 0, 4410), 0.01);
}

TEST (PhaseRotator, OneChannelUsesOnlyTheFirstState)
{
    PhaseRotator r;
    r.prepare (48000);
    auto x = noise (4800);
    rotate (r, x, designPhaseRotator (-45, 500, 1, 48000), true);
    EXPECT_NE (r.state[0][0], 0.0);
    EXPECT_EQ (r.state[1][0], 0.0);
    EXPECT_EQ (r.state[1][1], 0.0);
}
