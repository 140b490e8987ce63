#pragma once

#include "dsp/rack/RackSlotParams.h"
#include "dsp/rack_tone/Hx69Tables.h"
#include "dsp/rack_tone/ToneFrame.h"

/** One digital section of order up to four (a0 = 1), transposed direct form II. */
struct FilterSection4
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, b3 = 0.0, b4 = 0.0;
    double a1 = 0.0, a2 = 0.0, a3 = 0.0, a4 = 0.0;
};

struct Section4State
{
    double s[4] {};
};

inline double runSection4 (const FilterSection4& f, Section4State& z, double x) noexcept
{
    const double y = f.b0 * x + z.s[0];
    z.s[0] = f.b1 * x - f.a1 * y + z.s[1];
    z.s[1] = f.b2 * x - f.a2 * y + z.s[2];
    z.s[2] = f.b3 * x - f.a3 * y + z.s[3];
    z.s[3] = f.b4 * x - f.a4 * y;
    return y;
}

/** Second-order sections run the same way on two states. */
struct Section2State
{
    double s1 = 0.0, s2 = 0.0;
};

inline double runSection2 (const FilterSection4& f, Section2State& z, double x) noexcept
{
    const double y = f.b0 * x + z.s1;
    z.s1 = f.b1 * x - f.a1 * y + z.s2;
    z.s2 = f.b2 * x - f.a2 * y;
    return y;
}

/** (rate < 60 kHz ? 47 : 43) + 32, 32, 96, 96 by splitRateClass4. */
int hx69LatencySamples (double sampleRate) noexcept;

/** poly (coefficients of s^0 upward) x= other; degree += otherDegree (at most 4 in all). */
void multiplyPolynomials (double* poly, int& degree, const double* other, int otherDegree) noexcept;

/** An s-polynomial of the fitted forms, e_k = exp (clamp (p_k, -60, 60)): 1: 1 + e0 s;
    2: 1 + e0 s + e1 s^2; 3: (1 + e0 s)(1 + e1 s + e2 s^2); 4: (1 + e0 s + e1 s^2)(1 + e2 s +
    e3 s^2). Fills poly (five entries) and returns its degree. */
int hx69BuildFittedFilter (int type, const double* params, double* poly) noexcept;

/** The bilinear transform (K = 2 rate, no prewarping) of num / den, s in rad/s. */
FilterSection4 hx69Bilinear (const double* num, int numDegree, const double* den, int denDegree, double rate) noexcept;
/** The same for polynomials in s / (2 pi refHz). */
FilterSection4 hx69BilinearScaled (const double* num, int numDegree, const double* den, int denDegree, double refHz, double rate) noexcept;
/** s^2 / (w^2 + (w / Q) s + s^2), w = exp (lnW), Q = exp (lnQ). */
FilterSection4 hx69HighPass (double lnW, double lnQ, double rate) noexcept;
/** (wz^2 + (wz / Qz) s + s^2) / (wp^2 + (wp / Qp) s + s^2). */
FilterSection4 hx69FittedSection (double lnWz, double lnQz, double lnWp, double lnQp, double rate) noexcept;
/** The curve at x: quadratic between knots (the slope linear), straight lines beyond. */
double hx69CurveAt (double x, const Hx69Curve& curve) noexcept;

/** The HX-69 preamp: input transformer curve, the gain stage's fitted sections with its
    supply sag, the coupling high-passes, and the output amplifier whose feedback path
    holds the equaliser (solved exactly per sample), then its clipper; oversampled, with
    a linear-phase correction at the host rate. Its readout is the drive over the level. */
struct Hx69Engine
{
    struct EqEntry
    {
        FilterSection4 f;
        int tag = 0;
    };

    struct Channel
    {
        Section2State a, b, hp[3], pre[4];
        double sagEnv = 0.0;
        Section4State eq[8], feedback;
        ToneDryLine<512> dry;
    } channel[2];
    ToneChainState chain;          // both channels in lockstep
    ToneChainRing<256> correction; // the base-rate outputs for the correction filter

    double hostRate = 0.0, osRate = 192000.0;
    int osFactor = 4, rateClass = 1, latency = 79;

    // The design.
    FilterSection4 sectionA, sectionB, highPass[3], pre[4];
    int highPassCount = 2;
    double stageGain = 1.0, polarity = 1.0;   // the polarity switch's sign, where the input heads
    /** Where the input's sign stands, +1 or -1, or on its way between: a polarity switched
        crosses over through silence in 20 ms, the sign the sine of a position moving
        steadily at the model rate, so that it leaves and reaches each end level. Flipped at
        once, the whole wet path stepped by twice its size in one sample, a click. The first
        design after a reset, and a switch of the wet path's shape (below), take it at once. */
    double polarityPosition = 1.0, polaritySign = 1.0;
    const Hx69Curve* inputCurve = nullptr;
    const Hx69Curve* sagCurve = nullptr;
    double sagPositive = 1.0, sagNegative = 1.0, sagAttack = 0.0, sagRelease = 0.0;
    EqEntry eq[8];
    int eqCount = 0;
    double tagB0[4] {};            // the sums of b0 per tag
    FilterSection4 feedback;

    int settingKey = -1;
    Hx69Params applied;
    bool designed = false;
    double levelNow = -1.0;
    double mixNow = 1.0;   // the glided mix, set with the level on the first block
    /** The mix on its way to the output with the wet signal it was set with: the dry share
        meets the wet share where that reaches the output, a latency less the
        interpolator's half after the wet path took it (see run). */
    double mixLine[256] {};
    int mixPos = 0;
    /** Set by a redesign that switches the wet path's shape (gain, input, pad, equaliser
        in, a section's choice): the level and the mix then change at once with
        it, since a wet path changed at once under gliding gains plays the new shape at the
        old gains. */
    bool switched = false;
    /** Oversampled samples left in which the supply sag takes its rises at once: a new gain
        setting that drives the stage harder met the sag at the old drive's depth, and the
        stage swung wide until its 5 ms attack caught up. */
    int sagCatchUp = 0;
    float driveReadout = 0.0f;

    bool zeroLatency = false;
    const double* minimum87 = nullptr;
    const double* minimum17 = nullptr;
    const double* minimumCorrection[2] {};   // A, B of the rate class
    ToneChainKernels linearChain, minimumChain;
    double correctionLinear[2][192] {}, correctionMinimum[2][192] {};   // reversed

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    void design (const Hx69Params& params) noexcept;
    void buildEq (const Hx69Params& params, double rate) noexcept;
    /** One model-rate sample of a channel at the sign polaritySign; see advancePolarity. */
    double processSample (Channel& c, double x, double levelGain, bool eqIn) noexcept;
    /** Moves the input's sign one model-rate sample towards the polarity switch. */
    void advancePolarity() noexcept;
    /** The output amplifier with the equaliser in its feedback path, for its input x_n
        (before the clipper). */
    double network (Channel& c, double xn) noexcept;
    void process (float* const* channels, int numChannels, int numSamples, const Hx69Params& params,
                  const float* inRamp, double sampleRate, float& inPeak, float& outPeak, float mix) noexcept;

private:
    template <int C>
    void run (float* const* channels, int start, int count, const float* inRamp, float& inPeak, float& outPeak,
              double mix, double levelGain, double aLevel, double& drive) noexcept;
    void clearChannel (int c) noexcept;
};
