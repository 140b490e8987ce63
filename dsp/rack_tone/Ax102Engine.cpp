#include "dsp/rack_tone/Ax102Engine.h"

#include "dsp/eq/MinPhaseKernelCache.h"
#include "dsp/rack_tone/Ax102Tables.h"
#include "dsp/rack_tone/Ax102Tapers.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double pi = 3.14159265358979323846;
    constexpr double calDb[4] { -2.4, 0.0, 1.1, 2.4 };
    constexpr double hissTapeDb[4] { -0.8, 0.0, -0.5, -1.0 };
    constexpr double hissSpeedDb[4] { -126.0, -127.0, -129.0, -132.0 };

    enum Path { sync, repro, input, thru };

    bool isTapePath (int path) noexcept { return path == sync || path == repro; }

    /** The bilinear transform (K = 2 x rate, no prewarping) of (n0 + n1 s + n2 s^2) /
        (d0 + d1 s + d2 s^2). A first-order pair is kept first order rather than given a
        cancelled pole and zero at the Nyquist frequency. */
    Ax102Section bilinear (const double* c, double rate) noexcept
    {
        const double n0 = c[0], n1 = c[1], n2 = c[2], d0 = c[3], d1 = c[4], d2 = c[5];
        const double k = 2.0 * rate, k2 = k * k;
        Ax102Section s;
        if (n2 == 0.0 && d2 == 0.0)
        {
            const double o = d0 + d1 * k;
            s.b0 = (n0 + n1 * k) / o;
            s.b1 = (n0 - n1 * k) / o;
            s.a1 = (d0 - d1 * k) / o;
            return s;
        }
        const double o = d0 + d1 * k + d2 * k2;
        s.b0 = (n0 + n1 * k + n2 * k2) / o;
        s.b1 = (2.0 * n0 - 2.0 * n2 * k2) / o;
        s.b2 = (n0 - n1 * k + n2 * k2) / o;
        s.a1 = (2.0 * d0 - 2.0 * d2 * k2) / o;
        s.a2 = (d0 - d1 * k + d2 * k2) / o;
        return s;
    }

    double besselI0 (double x) noexcept
    {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 30; ++k)
        {
            term *= (x / (2.0 * k)) * (x / (2.0 * k));
            sum += term;
        }
        return sum;
    }

    /** The transfer curve at |v| (linear between knots, the last segment's line from 40 on),
        with the sign of v. */
    double curveAt (const double* curve, double v) noexcept
    {
        const double a = std::abs (v);
        double y;
        if (! (a > 0.0))
            y = curve[0];
        else if (a >= 40.0)
            y = curve[399] + (curve[399] - curve[398]) / ax102CurveLastStep * (a - 40.0);
        else
        {
            // The knot at or below a, by halving without branches (audio jumps between
            // segments unpredictably): x[lo] <= a < x[lo + 1].
            int lo = 0;
            for (int half = 256; half > 0; half >>= 1)
                lo += (lo + half < 399 && a >= ax102CurveX[lo + half]) ? half : 0;
            const int hi = lo + 1;
            const double t = (a - ax102CurveX[lo]) / (ax102CurveX[hi] - ax102CurveX[lo]);
            y = curve[lo] + (curve[hi] - curve[lo]) * t;
        }
        return v < 0.0 ? -y : y;
    }

    std::uint64_t xorshift (std::uint64_t s) noexcept
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }

    /** The magnetisation curve as fitted: the winding current that holds the core at flux
        w, and its slope. The fit holds over the flux a program drives the core to; past
        its steepest points it turns over (at about -0.95 and 1.1), where less current
        would hold more flux and a loud input would drive the flux away without bound. */
    constexpr double fittedP (double w) noexcept
    {
        return w * (1.0 + w * (-0.07231871138790712 + w * (-0.35290261031040504 + w * (-1.1028524346361799
                   + w * (4.49980310846042 + w * (1.328202488357564 + w * -3.1616049120987784))))));
    }

    constexpr double fittedDP (double w) noexcept
    {
        return 1.0 + w * (-0.14463742277581423 + w * (-1.058707830931215 + w * (-4.4114097385447195
                   + w * (22.4990155423021 + w * (7.969214930145384 + w * -22.13123438469145)))));
    }

    constexpr double fittedD2P (double w) noexcept
    {
        return -0.14463742277581423 + w * (-2.11741566186243 + w * (-13.234229215634159
                   + w * (89.9960621692084 + w * (39.84607465072692 + w * -132.7874063081487))));
    }

    constexpr double fittedD3P (double w) noexcept
    {
        return -2.11741566186243 + w * (-26.468458431268318 + w * (269.9881865076252
                   + w * (159.38429860290768 + w * -663.9370315407435)));
    }

    /** Where the fitted curve is steepest on one side of zero (its slope's peak, by Newton
        steps on the curvature from a start near it). */
    constexpr double steepestFlux (double start) noexcept
    {
        double w = start;
        for (int i = 0; i < 20; ++i)
            w -= fittedD2P (w) / fittedD3P (w);
        return w;
    }

    constexpr double steepestBelow = steepestFlux (-0.75), steepestAbove = steepestFlux (0.9);
    static_assert (steepestBelow > -0.9 && steepestBelow < -0.6 && steepestAbove > 0.8 && steepestAbove < 1.0);
    static_assert (fittedDP (steepestBelow) > 3.0 && fittedDP (steepestAbove) > 4.0);

    /** The curve the core follows: the fit between its steepest points and their tangents
        beyond (a core in saturation takes ever more current for more flux). It rises
        everywhere, so the flux settles wherever the input takes it. */
    double polynomialP (double w) noexcept
    {
        if (w > steepestAbove)
            return fittedP (steepestAbove) + fittedDP (steepestAbove) * (w - steepestAbove);
        if (w < steepestBelow)
            return fittedP (steepestBelow) + fittedDP (steepestBelow) * (w - steepestBelow);
        return fittedP (w);
    }

    double polynomialDP (double w) noexcept
    {
        return fittedDP (std::clamp (w, steepestBelow, steepestAbove));
    }

    /** The even-harmonic bend t + k t^2 of a stage. It colours a program's level; far
        above it the square would take over, fold the negative half onto the positive one
        and grow with the square of the input. Past a quarter of 1 / k (where its slope has
        gone from 1 to 0.5 and 1.5) it goes on along its tangents, so a stage driven a
        hundred times harder plays a hundred times louder, not ten thousand. */
    double evenBend (double t, double k) noexcept
    {
        const double knee = 0.25 / k;
        if (t > knee)
            return knee + k * knee * knee + 1.5 * (t - knee);
        if (t < -knee)
            return -knee + k * knee * knee + 0.5 * (t + knee);
        return t + k * t * t;
    }
}

int ax102FitIndex (const Ax102Params& p) noexcept
{
    const int path = std::clamp (p.l_path, 0, 3);
    if (path == input)
        return 192;
    return 108 + 24 * std::clamp (p.l_ips, 0, 3) + 3 * std::clamp (p.l_tape, 0, 3) + std::clamp (p.l_width, 0, 2)
           - (p.l_emph ? 0 : 12) - (path == sync ? 96 : 0);
}

int ax102LatencySamples (double sampleRate) noexcept
{
    return sampleRate < 60000.0 ? 60 : 56;
}

void Ax102Engine::prepare (double sampleRate) noexcept
{
    if (minimum87 == nullptr)
    {
        // prepareToPlay has built both already, so these are lookups.
        const auto& m87 = minPhaseKernelFor (resamplerKernel87, 87);
        const auto& m17 = minPhaseKernelFor (resamplerKernel17, 17);
        if (m87.size() == 87 && m17.size() == 17)
        {
            minimum87 = m87.data();
            minimum17 = m17.data();
            minimumChain.set (minimum87, minimum17);
        }
        linearChain.set (resamplerKernel87, resamplerKernel17);
    }
    for (int s = 0; s < 4; ++s)
    {
        double lowest = ax102WowTables[s][0], sum = 0.0;
        for (int j = 0; j < ax102WowLength; ++j)
        {
            lowest = std::min (lowest, (double) ax102WowTables[s][j]);
            sum += ax102WowTables[s][j];
        }
        wowMinimum[s] = lowest;
        wowMean[s] = sum / ax102WowLength;
    }
    rate = sampleRate;
    factor = sampleRate < 60000.0 ? 4 : 2;
    latency = ax102LatencySamples (sampleRate);
    osRate = factor * (sampleRate > 0.0 ? sampleRate : 48000.0);
    reset();
}

void Ax102Engine::reset() noexcept
{
    channel[0] = channel[1] = Channel {};
    chain.clear();
    headRing = ToneChainRing<64> {};
    clock = 0.0;
    configured = false;
    gainsFresh = true;
    mixGlide.reset();
    thruWetDueIn = 0;
}

void Ax102Engine::configure (const Ax102Params& p) noexcept
{
    const int next = ax102FitIndex (p);
    const auto& fit = ax102FitRows[next];
    sectionCount = std::clamp (fit.count, 0, 13);
    rowGain = fit.gain;
    for (int i = 0; i < sectionCount; ++i)
        sections[i] = bilinear (fit.sections[i], osRate);
    static constexpr double fixedCoeffs[6] { 188.5819213073885, 1.0, 0.0, 1.8849555921538739, 1.0, 0.0 };
    fixedSection = bilinear (fixedCoeffs, osRate);

    // The head gap's fractional delay: its centre (12 taps) plus the row's delay, which
    // takes back the mean transport delay and the sections' mid-band group delay.
    const double fs = rate > 0.0 ? rate : 48000.0;
    double h = 0.0;
    if (std::abs (fs - 44100.0) < 1.0 || std::abs (fs - 88200.0) < 1.0)
        h = fs * fit.correction44;
    else if (std::abs (fs - 96000.0) < 1.0)
        h = fs * fit.correction96;
    const double l = fs * fit.delay48 / 48000.0 + h + 12.0;
    const double window0 = besselI0 (8.0);
    double sum = 0.0;
    for (int m = 0; m <= 32; ++m)
    {
        const double y = m - l;
        const double sinc = std::abs (y) < 1e-12 ? 1.0 : std::sin (pi * y) / (pi * y);
        const double r = 2.0 * m / 32.0 - 1.0;
        headDelayTaps[m] = sinc * besselI0 (8.0 * std::sqrt (std::max (0.0, 1.0 - r * r))) / window0;
        sum += headDelayTaps[m];
    }
    for (int m = 0; m <= 32; ++m)
    {
        headDelayTaps[m] /= sum;
        headReversed[32 - m] = headDelayTaps[m];
    }

    tapeCurve = ax102TapeCurves[std::clamp (p.l_ips, 0, 3)][std::clamp (p.l_tape, 0, 3)];

    static constexpr double h1Coeffs[6] { 25.06222540699577, 0.038710321196923386, 0.0, 10.850960529049559, 1.0, 0.0 };
    static constexpr double h2Coeffs[6] { 23305.920249189054, 1.0, 0.0, 376991.1184307752, 1.0, 0.0 };
    h1 = bilinear (h1Coeffs, fs);
    h2 = bilinear (h2Coeffs, fs);

    if (next != row)
        for (auto& c : channel)
            for (auto& s : c.fitted)
                s = Ax102SectionState {};
    row = next;
    cachedPath = std::clamp (p.l_path, 0, 3);
    cachedSpeed = std::clamp (p.l_ips, 0, 3);
    cachedTape = std::clamp (p.l_tape, 0, 3);
    cachedWidth = std::clamp (p.l_width, 0, 2);
    cachedCcir = p.l_emph;
    configured = true;
}

double Ax102Engine::tapeSample (Channel& c, double x, const Ax102Params& p, double drive, double postGain,
                                double wowDelay, double wowBase) noexcept
{
    const int path = cachedPath;
    double y = x;
    if (path != input)
    {
        const double v = x * drive;
        y = curveAt (tapeCurve, v);
        if (p.l_hiss)
        {
            const std::uint64_t a = xorshift (c.hiss), b = xorshift (a);
            c.hiss = b;
            const double u1 = ((double) (a >> 11) + 0.5) * 0x1.0p-53, u2 = ((double) (b >> 11) + 0.5) * 0x1.0p-53;
            const double g = std::sqrt (-2.0 * std::log (u1)) * std::cos (2.0 * pi * u2);
            y += g * hissScale * drive;
        }
    }

    // The level back from the tape goes onto the transport with the sample it belongs
    // to: a move of the record level then changes both ends of the line at once, where
    // the samples already on it at the old level would come off it at the new one's
    // make-up gain. The reproduce level too: a switch from the input path to the tape,
    // which takes the levels at once, played the line's last milliseconds, recorded 30 dB
    // hotter on the input path, under a reproduce level raised 30 dB (10 dB above both
    // settings).
    y *= postGain;
    if (! p.l_autogain)
        y *= reproGain;

    // The transport: a delay line read between samples (four-point cubic).
    c.wowPos = (c.wowPos + 1) & 1023;
    c.wow[c.wowPos] = y;
    const double d = std::clamp (wowDelay * osRate + wowBase, 1.0, 1020.0);
    const int j = (int) d;
    const double f = d - j;
    auto back = [&] (int k) { return c.wow[(c.wowPos - k) & 1023]; };
    double t = back (j);
    if (f > 0.0)
    {
        const double h = back (j), m = back (j + 2), o = back (j + 1), tt = back (j - 1), u = 1.0 - f;
        t = o + u * ((h - m) * 0.5 + u * (m - 2.5 * o + 2.0 * h - 0.5 * tt + u * (1.5 * (o - h) + 0.5 * (tt - m))));
    }

    for (int i = 0; i < sectionCount; ++i)
        t = runAx102Section (sections[i], c.fitted[i], t);
    t *= rowGain;
    t = runAx102Section (fixedSection, c.fixed, t);

    if (! p.l_xfmr)
        return evenBend (t, 0.002);

    // The output transformer: its core flux w follows the winding's current through a
    // saturating magnetisation curve, solved implicitly per sample.
    const double t1 = evenBend (t, 0.012201111900650893);
    const double a = 188.5819213073885 / osRate;
    const double u0 = c.transformer;
    double w = u0;
    for (int i = 0; i < 4; ++i)
        w -= (w - u0 - a * (t1 - polynomialP (w))) / (a * polynomialDP (w) + 1.0);
    c.transformer = w;
    const double out = t1 - polynomialP (w);
    return evenBend (out, 0.0033238682204941904);
}

template <int C>
void Ax102Engine::run (float* const* channels, int numSamples, const Ax102Params& p, const float* inRamp,
                       float& inPeak, float& outPeak, double mix) noexcept
{
    const bool minimum = zeroLatency && minimum87 != nullptr;
    const ToneChainKernels& kernels = minimum ? minimumChain : linearChain;
    const int dryDelay = minimum ? 0 : latency;
    const double wowBase = minimum ? 1.0 : (double) factor;

    const int path = cachedPath;
    const bool tape = isTapePath (path);
    const int speed = cachedSpeed;
    // The levels glide in decibels, all three at one pace: a record level raised while the
    // reproduce level falls moves their sum straight from the old setting to the new one.
    // A level that plays no part (the reproduce level under Auto Gain, the record level on
    // the input path under Auto Gain) follows its knob at once, and a switch of the path
    // between tape and input or of Auto Gain, which sets the levels' parts anew at once,
    // takes them at once: glided from where they stood unheard, they came in 20 dB hot.
    // Under "Thru" none of them plays a part, so a switch out of it takes them at once too:
    // "Thru" at record and reproduce levels of +7.5 and +9.3 dB to the input path at -0.4
    // and -7.4 dB glided them down over 15 ms under a mix rising from none in 10 ms (6.5 dB
    // above both settings).
    const double recTargetDb = ax102RecLevelToDb (p.l_rec), calTargetDb = calDb[std::clamp (p.l_cal, 0, 3)];
    const double reproTargetDb = ax102ReproLevelToDb (p.l_repro);
    const int tapeAuto = (path == thru ? 4 : 0) + (tape ? 2 : 0) + (p.l_autogain ? 1 : 0);
    // A lowered mix goes with them: on its 10 ms glide, a mix lowered from 95 % to 19 %
    // with the input path's levels 14 dB above the tape's weighed the hotter wet at nearly
    // the old share (8 dB over both settings). A raised one glides up as before.
    if (gainsFresh || tapeAuto != gainsTapeAuto)
    {
        if (mix < mixGlide.now)
            mixGlide.now = mix;
        recNowDb = recTargetDb;
        calNowDb = calTargetDb;
        reproNowDb = reproTargetDb;
        gainsFresh = false;
        gainsTapeAuto = tapeAuto;
    }
    if (p.l_autogain)
    {
        reproNowDb = reproTargetDb;
        if (! tape)
            recNowDb = recTargetDb;
    }
    // The input path's record level acts where the tape's drive does, after the
    // oversampler: ahead of it, a switch between tape and input played the oversampler's
    // last few samples, taken at the other path's scale, at the new path's gains (a
    // record level of -28 dB on the tape came out 25 dB hot for a millisecond).
    double drive = 1.0, postGain = 1.0;
    auto setGains = [&]
    {
        const double recGain = std::pow (10.0, recNowDb / 20.0);
        const double calGain = std::pow (10.0, calNowDb / 20.0);
        drive = calGain * recGain;
        if (tape)
            postGain = p.l_autogain ? 1.0 / drive : 1.0 / calGain;
        else
            postGain = p.l_autogain ? 1.0 : recGain;
        reproGain = std::pow (10.0, reproNowDb / 20.0);
    };
    auto glideDb = [] (double& now, double target, double step)
    {
        now += (target - now) * step;
        if (std::abs (target - now) < 1.0e-7)
            now = target;
    };
    setGains();
    // With the transport's flutter switched off the tape still runs at its mean delay,
    // which the head delay takes back: the wet path stays on the reported latency.
    const double steadyWow = minimum ? 0.0 : wowMean[speed] - wowMinimum[speed];
    const double mainsHz = p.l_emph ? 50.0 : 60.0;
    const double humFirst = std::sqrt (2.0) * std::pow (10.0, -4.17), humSecond = std::sqrt (2.0) * std::pow (10.0, -4.14);
    hissScale = std::pow (10.0, (hissTapeDb[cachedTape] + hissSpeedDb[speed]) / 20.0) * std::sqrt (osRate / 2.0);
    const float* wowTable = ax102WowTables[speed];
    const double fs = rate > 0.0 ? rate : 48000.0;
    const bool crosstalk = C == 2 && p.l_xtalk && tape;
    double level = 0.0;
    const double gainStep = 1.0 - std::exp (-1.0 / (0.015 * fs));
    const double mixStep = ToneMixGlide::stepFor (fs);

    for (int n = 0; n < numSamples; ++n)
    {
        if (recNowDb != recTargetDb || calNowDb != calTargetDb || reproNowDb != reproTargetDb)
        {
            glideDb (recNowDb, recTargetDb, gainStep);
            glideDb (calNowDb, calTargetDb, gainStep);
            glideDb (reproNowDb, reproTargetDb, gainStep);
            setGains();
        }
        double mixNow = mixGlide.now;
        if (thruWetDueIn > 0)
            --thruWetDueIn;
        else
            mixNow = mixGlide.next (path == thru ? 0.0 : mix, mixStep);
        double wowDelay = 0.0;
        if (tape)
        {
            if (p.l_wf)
            {
                const double pos = std::fmod (clock * ax102WowRate, (double) ax102WowLength);
                const int j = std::clamp ((int) pos, 0, ax102WowLength - 1);
                const double f = pos - j;
                // The line reads from the transport's lowest delay up (that constant part
                // would not fit the head filter's range at the higher rates); the head
                // delay takes back the rest of the mean.
                wowDelay = wowTable[j] * (1.0 - f) + wowTable[(j + 1) % ax102WowLength] * f;
                wowDelay = std::max (wowDelay - wowMinimum[speed], 0.0);
            }
            else
                wowDelay = steadyWow;
        }
        clock += 1.0 / fs;

        double hum = 0.0;
        if (p.l_hiss)
            hum = humFirst * std::sin (2.0 * pi * mainsHz * clock) + humSecond * std::sin (2.0 * pi * 2.0 * mainsHz * clock);

        double x[2];
        float dry[2];
        toneTakeInput<C> (channels, n, channel, dryDelay, 1.0, inPeak, dry, x);

        runToneChain<C> (chain, kernels, factor, x, [&] (double* v) {
            for (int c = 0; c < C; ++c)
                v[c] = tapeSample (channel[c], v[c], p, drive, postGain, wowDelay, wowBase);
        });

        double wet[2];
        if (minimum)
            for (int c = 0; c < C; ++c)
                wet[c] = x[c];
        else
        {
            for (int c = 0; c < C; ++c)
                headRing.push (c, x[c]);
            toneChainDetail::dot<C> (headReversed, headRing.window (33), 33, wet);
            headRing.advance();
        }
        for (int c = 0; c < C; ++c)
            wet[c] += hum;

        if (crosstalk)
        {
            const double from0 = runAx102Section (h2, channel[1].h2, runAx102Section (h1, channel[1].h1, wet[0]));
            const double from1 = runAx102Section (h2, channel[0].h2, runAx102Section (h1, channel[0].h1, wet[1]));
            wet[0] += from1;
            wet[1] += from0;
        }

        for (int c = 0; c < C; ++c)
        {
            float out;
            if (path == thru)
            {
                out = zeroIfNonFinite (dry[c]);
                outPeak = std::max (outPeak, std::abs (dry[c]));
            }
            else
            {
                out = toneMixSample (dry[c], wet[c], mixNow, inRamp[n], false);
                outPeak = std::max (outPeak, (float) std::abs (wet[c]));
            }
            channels[c][n] = out;
            level = std::max (level, std::abs ((double) out) * drive);
        }
    }

    gainReadingDb = (float) std::clamp (20.0 * std::log10 (std::max (level, 1e-9)) + 6.0, 0.0, 12.0);
}

void Ax102Engine::process (float* const* channels, int numChannels, int numSamples, const Ax102Params& params,
                           const float* inRamp, double sampleRate, float& inPeak, float& outPeak, float mix) noexcept
{
    if (! (sampleRate == rate))
        prepare (sampleRate);

    const bool wasThru = configured && cachedPath == thru;
    if (! configured || std::clamp (params.l_path, 0, 3) != cachedPath || std::clamp (params.l_ips, 0, 3) != cachedSpeed
        || std::clamp (params.l_tape, 0, 3) != cachedTape || std::clamp (params.l_width, 0, 2) != cachedWidth
        || params.l_emph != cachedCcir)
        configure (params);

    const int used = std::clamp (numChannels, 1, 2);
    const double m = std::clamp ((double) mix, 0.0, 1.0);
    // "Thru" plays the dry signal at once, as a mix of none; out of it the tape comes back
    // in with the mix's glide from none, as what the transport still holds from the
    // settings it ran under unheard plays out.
    //
    // The glide from none alone met, for the latency, the wet the old settings had put on
    // the way under "Thru": "Thru" at record and reproduce levels of +9 dB to "Sync" under
    // Auto Gain with the mix at 99 % played that wet, some 18 dB above the new path's, at
    // the glide's first tenth of the mix (6.4 dB above both settings). The mix holds at
    // none until the new path's wet reaches the output, then glides up.
    if (wasThru && cachedPath != thru)
        thruWetDueIn = zeroLatency ? 0 : latency;
    if (cachedPath == thru)
        mixGlide.now = 0.0;
    else
        mixGlide.begin (m);
    if (used == 2)
        run<2> (channels, numSamples, params, inRamp, inPeak, outPeak, m);
    else
        run<1> (channels, numSamples, params, inRamp, inPeak, outPeak, m);

    for (int c = 0; c < used; ++c)
    {
        auto& s = channel[c];
        // Besides the transformer and the fixed section, the crosstalk filters: they carry
        // the other channel, and a non-finite value there would silence this one for good.
        double states = s.transformer + s.fixed.s1 + s.fixed.s2 + s.h1.s1 + s.h2.s1;
        for (int i = 0; i < sectionCount; ++i)
            states += s.fitted[i].s1 + s.fitted[i].s2;
        if (! std::isfinite (states))
        {
            // The whole channel starts again, the rings of the oversampling and head
            // filters included; its dry line keeps the input's history.
            const auto dry = s.dry;
            s = Channel {};
            s.dry = dry;
            chain.clearChannel (c);
            for (auto& e : headRing.d) e[c] = 0.0;
        }
    }
}
