#include "dsp/rack_tone/Hg2Engine.h"

#include "dsp/eq/MinPhaseKernelCache.h"
#include "dsp/rack_tone/Hg2Tables.h"
#include "dsp/rack_tone/ToneFrame.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double pentodeSlope = 2.299949421419006;
    constexpr double triodeSlope = 0.4347921700743433;
    constexpr double altScale[2] { 1.345199314576606, 1.323764724116843 };
    // While the stages catch a new drive: the coupling high-pass's and the biases' pace.
    constexpr double catchCoupling = 30.0, catchBias = 20.0;
    constexpr double catchStep = 0.34538776394910684;   // 3 dB, as a natural log of gain
    // A rise below this (12 dB, as a natural log) is caught gently: the drive rises on the
    // slower pace and the pentode's mean on this pace is taken out behind the coupling.
    constexpr double gentleRise = 1.3815510557964273, gentleRisePace = 0.03, pentodeMeanPace = 0.03;
    // A voicing switched with no catch under way comes back on this pace (s), for this long.
    constexpr double returnPace = 0.05, returnSpan = 0.2;

    double taper (const double* table, int entries, double v) noexcept
    {
        if (! std::isfinite (v))
            v = 0.0;
        const int i = std::clamp ((int) std::floor (v), 0, entries - 2);
        const double f = std::clamp (v - i, 0.0, 1.0);
        return table[i] + (table[i + 1] - table[i]) * f;
    }

    bool isPass (const BiquadCoeffs& s) noexcept { return s == BiquadCoeffs {}; }

    /** Sections up to the last that does anything: the pass sections after it change
        nothing and are not run. */
    int sectionsInUse (const BiquadCoeffs* sections, int count) noexcept
    {
        while (count > 0 && isPass (sections[count - 1]))
            --count;
        return count;
    }

    /** Transposed direct form II. */
    inline double runSection (const BiquadCoeffs& s, double* z, double x) noexcept
    {
        const double y = s.b0 * x + z[0];
        z[0] = s.b1 * x - s.a1 * y + z[1];
        z[1] = s.b2 * x - s.a2 * y;
        return y;
    }

    /** Pushes a sample into a ring written twice (length n, storage 2 n), newest first. */
    template <int N>
    inline const double* push (double (&ring)[static_cast<std::size_t> (2 * N)], int& index, double x) noexcept
    {
        index = index == 0 ? N - 1 : index - 1;
        ring[index] = ring[index + N] = x;
        return ring + index;
    }

    inline double dot (const double* a, const double* b, int n) noexcept
    {
        double s0 = 0, s1 = 0;
        int i = 0;
        for (; i + 1 < n; i += 2)
        {
            s0 += a[i] * b[i];
            s1 += a[i + 1] * b[i + 1];
        }
        if (i < n)
            s0 += a[i] * b[i];
        return s0 + s1;
    }

    int nearestRateIndex (double rate) noexcept
    {
        static constexpr double rates[] { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
        int best = 0;
        double bestDistance = std::abs (std::log (rates[0] / rate));
        for (int i = 1; i < 6; ++i)
        {
            const double d = std::abs (std::log (rates[i] / rate));
            if (d < bestDistance)
            {
                best = i;
                bestDistance = d;
            }
        }
        return best;
    }
}

int hg2LatencySamples (double sampleRate) noexcept
{
    const double rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    return rate < 120000.0 ? 36 : 16;
}

void hg2ShapeSegment (double density, double& pentodeOffsetDb, double& triodeOffsetDb) noexcept
{
    static constexpr double pentode[5] { -21.273197316619402, -4.653660721932508, 0.0, 3.228952055719916, 5.560815120635655 };
    static constexpr double triode[5] { 2.572701063101599, -0.4145832249097793, 0.0, -0.060440711347749344, -0.07311535477519807 };
    const double d = std::clamp (std::isfinite (density) ? density : 0.0, -100.0, 100.0);
    const double x = (d + 100.0) / 50.0;
    const int i = std::min ((int) x, 3);
    const double f = x - i;
    pentodeOffsetDb = pentode[i] + (pentode[i + 1] - pentode[i]) * f;
    triodeOffsetDb = triode[i] + (triode[i + 1] - triode[i]) * f;
}

double hg2CurveLookup (double x, const double* P) noexcept
{
    const double* X = hg2Breakpoints;
    if (! (x > -128.0))
        return P[0];   // NaN lands here too
    if (x >= 128.0)
        return P[30];
    int lo = 0, hi = 30;
    while (hi - lo > 1)
    {
        const int mid = (lo + hi) / 2;
        (X[mid] <= x ? lo : hi) = mid;
    }
    const int i = lo;
    const double h = X[i + 1] - X[i], d = (x - X[i]) / h;
    const double m0 = i == 0 ? (P[1] - P[0]) / 64.0 : (P[i + 1] - P[i - 1]) / (X[i + 1] - X[i - 1]);
    const double m1 = i < 29 ? (P[i + 2] - P[i]) / (X[i + 2] - X[i]) : (P[i + 1] - P[i]) / h;
    const double d2 = d * d, d3 = d2 * d;
    return (2 * d3 - 3 * d2 + 1) * P[i] + (d3 - 2 * d2 + d) * h * m0 + (3 * d2 - 2 * d3) * P[i + 1] + (d3 - d2) * h * m1;
}

Hg2CurveSegments::Hg2CurveSegments (const double* P) noexcept
{
    const double* X = hg2Breakpoints;
    for (int i = 0; i < 30; ++i)
    {
        // The Hermite form of hg2CurveLookup, multiplied out in d.
        const double h = X[i + 1] - X[i];
        const double m0 = i == 0 ? (P[1] - P[0]) / 64.0 : (P[i + 1] - P[i - 1]) / (X[i + 1] - X[i - 1]);
        const double m1 = i < 29 ? (P[i + 2] - P[i]) / (X[i + 2] - X[i]) : (P[i + 1] - P[i]) / h;
        c[i][0] = P[i];
        c[i][1] = h * m0;
        c[i][2] = -3.0 * P[i] - 2.0 * h * m0 + 3.0 * P[i + 1] - h * m1;
        c[i][3] = 2.0 * P[i] + h * m0 - 2.0 * P[i + 1] + h * m1;
        inverseWidth[i] = 1.0 / h;
    }
    first = P[0];
    last = P[30];
}

double Hg2CurveSegments::at (double x) const noexcept
{
    if (! (x > -128.0))
        return first;   // NaN lands here too
    if (x >= 128.0)
        return last;
    const double* X = hg2Breakpoints;
    int i = 0;
    for (int step = 16; step > 0; step >>= 1)
        i += (i + step < 30 && X[i + step] <= x) ? step : 0;
    const double d = (x - X[i]) * inverseWidth[i];
    const double* k = c[i];
    return k[0] + d * (k[1] + d * (k[2] + d * k[3]));
}

namespace
{
    /** The engine's four curves, made once per process on the first prepare. */
    struct CurveSet
    {
        Hg2CurveSegments pentode { hg2PentodeCurve }, triode { hg2TriodeCurve };
        Hg2CurveSegments saturation { hg2SaturationCurve }, alt { hg2SaturationAltCurve };
    };

    const CurveSet& curveSet()
    {
        static const CurveSet set;
        return set;
    }
}

void Hg2Engine::prepare (double rate)
{
    const auto& curves = curveSet();
    pentodeCurve = &curves.pentode;
    triodeCurve = &curves.triode;
    saturationCurve[0] = &curves.saturation;
    saturationCurve[1] = &curves.alt;

    sampleRate = rate > 0.0 ? rate : 48000.0;
    factor = sampleRate < 60000.0 ? 4 : (sampleRate < 120000.0 ? 2 : 1);
    internalRate = factor * sampleRate;
    rateIndex = nearestRateIndex (sampleRate);
    latency = hg2LatencySamples (sampleRate);
    family = std::abs (internalRate - 192000.0) <= std::abs (internalRate - 176400.0) ? 1 : 0;
    kernel = factor == 4 ? hg2Kernel81 : hg2Kernel41;
    kernelLength = factor == 4 ? 81 : 41;
    if (kernelsRate != sampleRate)
    {
        // The process-wide store takes a lock: only when the rate is new to this engine.
        minimumKernel = minPhaseKernelFor (kernel, kernelLength).data();
        minimumTone = minPhaseKernelFor (hg2ToneKernels[rateIndex], 33).data();
        kernelsRate = sampleRate;
    }

    const double K = 2.0 * internalRate;
    auto highPass = [K] (double w, double& b0, double& a1) {
        b0 = K / (K + w);
        a1 = (w - K) / (K + w);
    };
    highPass (0.8420789893265687, hp1b0, hp1a1);
    highPass (8.26879408827788, hp2b0, hp2a1);
    highPass (8.26879408827788 * catchCoupling, hp2CatchB0, hp2CatchA1);
    pentodeMeanStep = 1.0 - std::exp (-1.0 / (pentodeMeanPace * internalRate));

    const double w0 = 35552.60956500041 / internalRate, A = std::pow (10.0, 0.02403616407496569);
    const double alpha = std::sin (w0) / 1.0133534619179363, norm = 1.0 + alpha / A;
    pkB0 = (1.0 + alpha * A) / norm;
    pkB1 = pkA1 = -2.0 * std::cos (w0) / norm;
    pkB2 = (1.0 - alpha * A) / norm;
    pkA2 = (1.0 - alpha / A) / norm;

    const double w = 192000.0 / internalRate;
    pentodeDown = 6.851764382402491e-6 * w;
    pentodeUp = 5.617638216168736e-6 * w;
    pentodeDecay = 3.905230342329833e-5 * w;
    triodeDown = 8.639404400250555e-5 * w;
    triodeUp = 6.668181492970527e-5 * w;
    triodeDecay = 6.501180570167117e-5 * w;
    saturationRates[0][0] = 5.869829180967933e-6 * w;
    saturationRates[0][1] = 3.0420026662816154e-5 * w;
    saturationRates[0][2] = 0.0002961258409313934 * w;
    saturationRates[1][0] = 3.6121253313467433e-6 * w;
    saturationRates[1][1] = 1.6837402604561504e-5 * w;
    saturationRates[1][2] = 0.00021470508316671387 * w;

    outputInUse = sectionsInUse (hg2OutputSections[rateIndex], 3);
    darkInUse = sectionsInUse (hg2CalibrationSections[rateIndex], 3);
    brightInUse = sectionsInUse (hg2CalibrationSections[rateIndex] + 3, 3);
    for (int i = 0; i < 11; ++i)
        airInUse[i] = sectionsInUse (hg2AirSections[rateIndex][i], 3);
    for (int code = 0; code < 6; ++code)
        voicingInUse[code] = sectionsInUse (hg2SaturationVoicings[family][code], 6);

    clear();
}

void Hg2Engine::clear() noexcept
{
    for (auto& c : channel)
        c = Hg2ChannelState {};
    currentCode = -1;
    firstBlock = true;
    catchSamples = 0;
    gentleCatch = false;
    triodeWaits = false;
    biasCatchSamples = 0;
    returnSamples = 0;
    mixGlide.reset();
    compression = 0.0f;
}

void Hg2Engine::hg2UpdateTargets (const Hg2Params& p) noexcept
{
    auto finiteOr = [] (double v, double fallback) { return std::isfinite (v) ? v : fallback; };
    target.input = std::pow (10.0, std::clamp (finiteOr (p.hg_in, 0.0), -12.0, 12.0) / 20.0);
    double pentodeDb = 0.0, triodeDb = 0.0;
    const double density = finiteOr (p.hg_dens, 0.0);
    hg2ShapeSegment (density, pentodeDb, triodeDb);
    const double dp = std::pow (10.0, pentodeDb / 20.0), dt = std::pow (10.0, triodeDb / 20.0);
    target.pentode = taper (hg2PentodeTaper, 101, std::clamp (finiteOr (p.hg_pent, 50.0), 0.0, 100.0)) * dp;
    target.triode = taper (hg2TriodeTaper, 101, std::clamp (finiteOr (p.hg_tri, 50.0), 0.0, 100.0)) * dt;
    const double outDb = taper (hg2OutputTaperDb, 101, std::clamp (finiteOr (p.hg_out, 50.0), 0.0, 100.0));
    const double compensation = taper (hg2DensityTaper, 41, std::clamp ((std::clamp (density, -100.0, 100.0) + 100.0) / 5.0, 0.0, 40.0));
    target.output = std::pow (10.0, outDb / 20.0) * compensation / (dt * dp);
    alt = p.hg_alt;
    targetCode = std::clamp (p.hg_satf, 0, 2) * 2 + (alt ? 1 : 0);
    target.saturation = p.hg_satin ? taper (hg2SaturationTaper, 51, std::clamp (finiteOr (p.hg_sat, 50.0), 0.0, 100.0) / 2.0) / altScale[alt ? 1 : 0] : 0.0;
    const int cal = std::clamp (p.hg_cal, 0, 2);
    for (int i = 0; i < 3; ++i)
        target.cal[i] = i == cal ? 1.0 : 0.0;
    target.airIn = p.hg_airin ? 1.0 : 0.0;
    target.airPosition = std::clamp (finiteOr (p.hg_air, 50.0), 0.0, 100.0) / 10.0;
}

double Hg2Engine::hg2TubeStage (Hg2ChannelState& c, double x, bool saturationActive, double& inPeak, double& outPeak) noexcept
{
    const int a = currentCode & 1;   // the voicing in use decides the curve and its rates
    if (saturationActive)
    {
        const double in = x * altScale[a] + c.saturationBias;
        double y = saturationCurve[a]->at (in);
        const double e = y - in;
        const auto& r = saturationRates[a];
        c.saturationBias += (e < 0.0 ? r[0] : r[1]) * e - c.saturationBias * r[2];
        const int code = std::clamp (currentCode, 0, 5);
        const auto& voicing = hg2SaturationVoicings[family][code];
        for (int s = 0; s < voicingInUse[code]; ++s)
            y = runSection (voicing[s], c.saturation[s], y);
        x += now.saturation * y;
    }

    const double h1 = hp1b0 * (x - c.hp1x) - hp1a1 * c.hp1y;
    c.hp1x = x;
    c.hp1y = h1;
    const bool catching = catchSamples > 0;
    const double biasPace = catching || biasCatchSamples > 0 ? catchBias : 1.0;
    const double e = h1 * now.pentode + c.pentodeBias;
    const double g = pentodeCurve->at (e);
    const double err = g - pentodeSlope * e;
    c.pentodeBias += biasPace * ((err < 0.0 ? pentodeDown : pentodeUp) * err - c.pentodeBias * pentodeDecay);

    const bool fastCoupling = catching && ! gentleCatch;
    double h2 = (fastCoupling ? hp2CatchB0 : hp2b0) * (g - c.hp2x) - (fastCoupling ? hp2CatchA1 : hp2a1) * c.hp2y;
    const double mean = c.pentodeMean + pentodeMeanStep * (g - c.pentodeMean);
    if (catching && gentleCatch)
        h2 -= mean - c.pentodeMean;
    c.pentodeMean = mean;
    c.hp2x = g;
    c.hp2y = h2;
    const double pk = pkB0 * h2 + c.peak[0];
    c.peak[0] = pkB1 * h2 - pkA1 * pk + c.peak[1];
    c.peak[1] = pkB2 * h2 - pkA2 * pk;

    const double t = pk * now.triode + c.triodeBias;
    const double y = triodeCurve->at (t);
    const double linear = triodeSlope * t;
    const double te = y - linear;
    c.triodeBias += biasPace * ((te < 0.0 ? triodeDown : triodeUp) * te - c.triodeBias * triodeDecay);

    inPeak = std::max (inPeak, std::abs (linear));
    outPeak = std::max (outPeak, std::abs (y));
    return y;
}

void Hg2Engine::process (float* const* channels, int numChannels, int numSamples, const Hg2Params& params,
                         const float* inRamp, float mix) noexcept
{
    if (channels == nullptr || numSamples <= 0)
        return;
    if (! (sampleRate > 0.0))
        prepare (48000.0);
    const Values before = target;
    hg2UpdateTargets (params);
    // The stages' operating points move slowly: the pentode's offset, which grows with its
    // drive, leaves through the 1.3 Hz coupling high-pass, and both biases settle over
    // hundreds of milliseconds. Drives jumped tens of decibels met them where the old
    // drives had left them, and the triode ran pushed by the new drive's offset for some
    // 300 ms (15 dB over both settings). For 40 ms after a drive or the saturation rose
    // more than 3 dB (or the saturation came in) they move toward the same resting points
    // 20 to 30 times as fast. Only a rise: a lowered drive rescales what the stages after
    // it hold (below), and a voicing brings no offset of its own (its sections pass no
    // DC). At hot drives the catch is loud in itself: the triode's input peaks stand near
    // 30, where its curve steepens tenfold, and the coupling high-pass at the catch's pace
    // lets the pentode's clipped swing through with less of its mean taken out, so they
    // reach past 32. Armed by a saturation lowered from 76.6 to 40 there, or by the "Alt"
    // curve, it stood 9 to 10 dB over both settings, where without it they stay within
    // 2 dB. A raised saturation (or the saturation switched in) catches the biases alone:
    // at that setting the coupling high-pass at the catch's pace stood a saturation raised
    // from 40 to 76.6 9.7 dB over both settings and one switched in 8.2 dB (2.5 and 1.2 dB
    // with the biases caught alone). A drive raised less than 12 dB at such a setting
    // brings the pentode's clipped output little new swing but a new mean: the catch's
    // coupling high-pass tilted that swing up to the steep end (a pentode raised from 80 to
    // 96.6 stood 8.6 dB over both settings, an input raised 4.8 dB 9.2 dB), and without a
    // catch the new mean pushed the triode there for some 100 ms (9.2 and 10.5 dB). Such a
    // rise keeps the coupling high-pass at rest and takes out, while it catches, what the
    // pentode's mean (followed on a 30 ms pace) has moved since the rise; the drive rises
    // on a 30 ms pace, so that mean follows it. A catch of a pentode raised tens of
    // decibels (or its input) needs the coupling high-pass at its pace, and at that pace
    // the pentode's clipped swing, around a mean taken over a few milliseconds, stands
    // wider than at rest; a triode raised at once met it on the steep end (a pentode raised
    // 40 dB with the input, the triode 4 dB and the saturation coming in on "High" stood
    // 8.6 dB over both settings, the catch held at that setting 7 dB over it). A raised
    // triode waits until such a catch is over, then rises with the biases caught alone.
    // The rise of a drive in nepers. A drive coming in from nothing or going out to it counts
    // as a rise or fall far beyond any between two settings, and one that stays out as none
    // (as 0 / 0 it was NaN, and the catch's choice below then hung on the order of its
    // comparisons).
    constexpr double outOfNothing = 1000.0;
    auto riseOf = [] (double from, double to)
    {
        if (from > 0.0 && to > 0.0)
            return std::log (to / from);
        return to > 0.0 ? outOfNothing : (from > 0.0 ? -outOfNothing : 0.0);
    };
    auto rose = [riseOf] (double from, double to) { return riseOf (from, to) > catchStep; };
    if (! firstBlock
        && (rose (before.input, target.input) || rose (before.pentode, target.pentode) || rose (before.triode, target.triode)))
    {
        catchSamples = (int) std::ceil (0.04 * sampleRate);
        const double inputRise = riseOf (before.input, target.input), triodeRise = riseOf (before.triode, target.triode);
        const double pentodeRise = inputRise + riseOf (before.pentode, target.pentode);
        gentleCatch = std::max ({ inputRise, pentodeRise, triodeRise }) < gentleRise;
        triodeWaits = ! gentleCatch && (pentodeRise > catchStep || triodeWaits);
    }
    if (! firstBlock && rose (before.saturation, target.saturation))
        biasCatchSamples = (int) std::ceil (0.04 * sampleRate);
    if (firstBlock)
    {
        now = target;
        currentCode = targetCode;
        firstBlock = false;
    }
    else if (currentCode < 0)
    {
        currentCode = targetCode;
    }

    const int used = std::clamp (numChannels, 1, 2);
    const bool zeroForm = zeroLatency && minimumKernel != nullptr && minimumTone != nullptr;
    const double* resampler = zeroForm ? minimumKernel : kernel;
    const double* tone = zeroForm ? minimumTone : hg2ToneKernels[rateIndex];
    const int dryDelay = zeroForm ? 0 : latency;
    const int alignOffset = zeroForm ? 0 : factor - 1;
    const double a = std::exp (-1.0 / (0.01 * sampleRate)), k = 1.0 - a;
    const double fadeOut = 1.0 - std::exp (-1.0 / (0.002 * sampleRate));
    const double returnStep = 1.0 - std::exp (-1.0 / (returnPace * sampleRate));
    const double gentleStep = 1.0 - std::exp (-1.0 / (gentleRisePace * sampleRate));
    mix = std::clamp (mix, 0.0f, 1.0f);
    const double mixStep = ToneMixGlide::stepFor (sampleRate);
    mixGlide.begin (mix);
    const auto& output = hg2OutputSections[rateIndex];
    const auto& calibration = hg2CalibrationSections[rateIndex];
    const auto& air = hg2AirSections[rateIndex];
    double stageIn = 0.0, stageOut = 0.0;   // the triode stage's own peaks: they only feed the readout

    for (int n = 0; n < numSamples; ++n)
    {
        // In decibels: the output is set against the stages' drives, and glided as plain
        // gains it rose within milliseconds while a drive falling tens of decibels still
        // stood near its old value.
        // A lowered drive falls in 2 ms: on the 10 ms pace a pentode lowered 25 dB still stood
        // some 9 dB hot after 10 ms, while a mix raised from 3 % to 82 % had nearly arrived
        // over it (6.5 dB over both settings). (The output set against it rises on the 10 ms
        // pace, so the moments between play quieter, never louder.)
        const double inputBefore = now.input, pentodeBefore = now.pentode, triodeBefore = now.triode;
        const double rise = gentleCatch ? gentleStep : k;
        auto driveStep = [rise, fadeOut] (double from, double to) { return to < from ? fadeOut : rise; };
        now.input = toneGlideGain (now.input, target.input, driveStep (now.input, target.input));
        now.pentode = toneGlideGain (now.pentode, target.pentode, driveStep (now.pentode, target.pentode));
        if (! (triodeWaits && target.triode > now.triode))
            now.triode = toneGlideGain (now.triode, target.triode, driveStep (now.triode, target.triode));
        // A lowered drive rescales what the stages after it hold from the hotter past: the
        // input's high-pass, the pentode's bias and everything up to the triode (for the
        // input and the pentode), the triode's bias (for the triode). Left as they were, the
        // bias and offset of a pentode lowered 30 dB pushed the raised triode for some
        // 200 ms (11 dB over both settings).
        // A drive at nothing (a pentode or triode at 0) has nothing to rescale: its share
        // stays 1. Taken as 0 / 0, it turned the stages' memories to NaN when another drive
        // fell, and the triode's curve then played its end value into the output.
        auto fallen = [] (double to, double from) { return from > 0.0 ? std::min (to / from, 1.0) : 1.0; };
        if (now.input < inputBefore || now.pentode < pentodeBefore || now.triode < triodeBefore)
        {
            const double ri = fallen (now.input, inputBefore);
            const double rp = ri * fallen (now.pentode, pentodeBefore);
            const double rt = fallen (now.triode, triodeBefore);
            for (int ch = 0; ch < used; ++ch)
            {
                auto& c = channel[ch];
                c.hp1x *= ri;
                c.hp1y *= ri;
                c.pentodeBias *= rp;
                c.hp2x *= rp;
                c.hp2y *= rp;
                c.pentodeMean *= rp;
                c.peak[0] *= rp;
                c.peak[1] *= rp;
                c.triodeBias *= rp * rt;
            }
        }
        const double outputBefore = now.output;
        now.output = toneGlideGain (now.output, target.output, k);
        // The output gain sits after the output stage, so a raised one lifted the stage's
        // memories with it: those of a triode lowered from hot rang under an output raised
        // 46 dB for some 150 ms (8 dB over both settings). A raised output leaves them at
        // the gain they played at; a lowered one plays them at its own.
        if (now.output > outputBefore && outputBefore > 0.0)
        {
            const double r = outputBefore / now.output;
            for (int ch = 0; ch < used; ++ch)
            {
                auto& c = channel[ch];
                for (auto& z : c.output)
                {
                    z[0] *= r;
                    z[1] *= r;
                }
                for (auto& t : c.tone)
                    t *= r;
            }
        }
        if (targetCode == currentCode)
        {
            now.saturation += (returnSamples > 0 ? returnStep : k) * (target.saturation - now.saturation);
            if (returnSamples > 0)
                --returnSamples;
        }
        else
        {
            // A new voicing or curve: fade the path out, switch from rest, fade back in.
            // The path falls in 2 ms: on the 10 ms pace it came back some 100 ms after the
            // change, long after the drives' catch, and the offset it brought pushed a
            // pentode raised 30 dB hot through the slow coupling high-pass (10 dB over both
            // settings). From its largest amount it now switches within 23 ms, inside the
            // catch drives raised with it set off, and comes back under that catch. A second
            // catch armed at the switch held the stages at the catch's pace for some 60 ms
            // in all, long after an output raised with the change had arrived: at hot drives
            // the stages at that pace push the triode's input peaks further out on the steep
            // end of its curve, which steepens tenfold just past them (7 dB over both
            // settings). Without a catch the path comes back on a 50 ms pace: the voicing's
            // spectrum moves where the triode's bias settles (from -1.7 to -2.15 for "Low"
            // to "Flat" at hot drives), and on the 10 ms pace the path met the bias some
            // tens of milliseconds from the new point (7 dB over both settings).
            now.saturation += fadeOut * (0.0 - now.saturation);
            if (now.saturation < 1e-5)
            {
                currentCode = targetCode;
                now.saturation = 0.0;
                returnSamples = catchSamples > 0 ? 0 : (int) std::ceil (returnSpan * sampleRate);
                for (auto& c : channel)
                {
                    for (auto& z : c.saturation)
                        z[0] = z[1] = 0.0;
                    c.saturationBias = 0.0;
                }
            }
        }
        for (int i = 0; i < 3; ++i)
            now.cal[i] += k * (target.cal[i] - now.cal[i]);
        now.airIn += k * (target.airIn - now.airIn);
        now.airPosition += k * (target.airPosition - now.airPosition);
        const bool saturationActive = now.saturation > 1e-7;
        if (catchSamples > 0 && --catchSamples == 0 && triodeWaits)
        {
            triodeWaits = false;
            if (rose (now.triode, target.triode))
                biasCatchSamples = (int) std::ceil (0.04 * sampleRate);
        }
        if (biasCatchSamples > 0)
            --biasCatchSamples;

        const double position = std::clamp (now.airPosition, 0.0, 10.0);
        const int airIndex = std::min ((int) position, 9);
        const double airFraction = position - airIndex;
        const float blend = inRamp != nullptr ? inRamp[n] : 1.0f;
        // A lowered mix falls in 2 ms, as a lowered drive does: on the 10 ms pace a mix
        // lowered from 62 % to 3 % still weighed, for its first 10 ms, nearly the old share
        // of a wet path whose triode, input and output had risen at once (6 dB over both
        // settings).
        const double mixNow = mixGlide.next (mix, (double) mix < mixGlide.now ? fadeOut : mixStep);

        for (int ch = 0; ch < used; ++ch)
        {
            auto& c = channel[ch];
            const float x = channels[ch][n];
            float dry = x;
            if (dryDelay > 0)
            {
                c.dryIndex = (c.dryIndex + 1) & 63;
                c.dry[c.dryIndex] = x;
                dry = c.dry[(c.dryIndex - dryDelay) & 63];
            }
            const double u = x * now.input;

            double o;
            if (factor == 1)
            {
                o = hg2TubeStage (c, u, saturationActive, stageIn, stageOut);
            }
            else
            {
                const double* line = push<32> (c.up, c.upIndex, u);
                for (int phase = 0; phase < factor; ++phase)
                {
                    double s = 0.0;
                    for (int j = phase, m = 0; j < kernelLength; j += factor, ++m)
                        s += resampler[j] * line[m];
                    push<128> (c.down, c.downIndex, hg2TubeStage (c, factor * s, saturationActive, stageIn, stageOut));
                }
                o = dot (resampler, c.down + c.downIndex + alignOffset, kernelLength);
            }

            for (int s = 0; s < outputInUse; ++s)
                o = runSection (output[s], c.output[s], o);
            const double* toneLine = push<64> (c.tone, c.toneIndex, o);
            const double v = dot (tone, toneLine, 33) * now.output;

            double dark = v, bright = v;
            for (int s = 0; s < darkInUse; ++s)
                dark = runSection (calibration[s], c.calibration[s], dark);
            for (int s = 3; s < 3 + brightInUse; ++s)
                bright = runSection (calibration[s], c.calibration[s], bright);
            const double cal = dark * now.cal[0] + v * now.cal[1] + bright * now.cal[2];

            double chain[11];
            for (int i = 0; i < 11; ++i)
            {
                double y = cal;
                for (int s = 0; s < airInUse[i]; ++s)
                    y = runSection (air[i][s], c.air[i][s], y);
                chain[i] = y;
            }
            const double airOut = (1.0 - airFraction) * chain[airIndex] + airFraction * chain[airIndex + 1];
            const double wet = (1.0 - now.airIn) * cal + now.airIn * airOut;

            const double out = dry + blend * (mixNow * wet + (1.0 - mixNow) * dry - dry);
            channels[ch][n] = std::isfinite (out) ? (float) out : 0.0f;
        }
    }

    compression = stageIn > 1e-6 && stageOut > 0.0 ? (float) std::clamp (20.0 * std::log10 (stageIn / stageOut), 0.0, 24.0) : 0.0f;

    for (auto& c : channel)
        if (! std::isfinite (c.pentodeBias + c.triodeBias + c.saturationBias + c.hp2y + c.output[0][0] + c.output[0][1]))
            c = Hg2ChannelState {};
}
