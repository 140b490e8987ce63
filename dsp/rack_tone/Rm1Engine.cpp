#include "dsp/rack_tone/Rm1Engine.h"

#include "dsp/eq/MinPhaseKernelCache.h"
#include "dsp/rack_tone/Rm1Tables.h"
#include "dsp/rack_tone/Rm1Tapers.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Gain steps "40 dB" .. "60 dB" in dB, per source.
    constexpr double gainStepDb[2][5] {
        { -9.836979, -4.984477, 0.0, 5.108611, 10.194078 },
        { -5.734975, -0.622472, 3.992005, 8.910616, 13.706082 },
    };

    /** A knot curve of hermiteCurveAt held as one cubic polynomial per segment in the
        distance from its left knot, so that the per-sample evaluation is a search and a
        Horner step. */
    template <int N>
    struct CubicSegments
    {
        double x[static_cast<std::size_t> (N)] {};
        double c[static_cast<std::size_t> (N)][4] {};   // the last row: the straight line past the last knot

        CubicSegments (const double* knots, const double* values, double firstTangent) noexcept
        {
            for (int i = 0; i < N; ++i)
                x[i] = knots[i];
            auto tangent = [&] (int i) {
                if (i == 0)
                    return firstTangent;
                if (i == N - 1)
                    return (values[N - 1] - values[N - 2]) / (knots[N - 1] - knots[N - 2]);
                return (values[i + 1] - values[i - 1]) / (knots[i + 1] - knots[i - 1]);
            };
            for (int i = 0; i + 1 < N; ++i)
            {
                const double h = knots[i + 1] - knots[i], m0 = tangent (i), m1 = tangent (i + 1);
                const double d = (values[i + 1] - values[i]) / h;
                c[i][0] = values[i];
                c[i][1] = m0;
                c[i][2] = (3.0 * d - 2.0 * m0 - m1) / h;
                c[i][3] = (m0 + m1 - 2.0 * d) / (h * h);
            }
            c[N - 1][0] = values[N - 1];
            c[N - 1][1] = tangent (N - 1);
        }

        CurvePoint at (double v) const noexcept
        {
            if (! (v > x[0]))
                return { c[0][0], c[0][1] };
            // The segment by counting the knots at or below v: no data-dependent branch,
            // since audio moves between neighbouring segments unpredictably.
            int i = 0;
            if (N > 15 && v >= x[9] && v < x[29])
            {
                // The tube curve's uniform stretch: knots -5 .. 5 in steps of 0.5.
                i = 9 + (int) ((v - x[9]) * 2.0);
                i -= v < x[i] ? 1 : 0;
                i += v >= x[i + 1] ? 1 : 0;
            }
            else
                for (int k = 1; k < N; ++k)
                    i += v >= x[k] ? 1 : 0;
            const double t = v - x[i];
            const double* k = c[i];
            return { k[0] + t * (k[1] + t * (k[2] + t * k[3])), k[1] + t * (2.0 * k[2] + 3.0 * t * k[3]) };
        }
    };

    const CubicSegments<15> coreLine (rm1CoreKnots, rm1CoreCurveLine, 0.0);
    const CubicSegments<15> coreMic (rm1CoreKnots, rm1CoreCurveMic, 0.0);
    const CubicSegments<39> tubeCurve (rm1TubeKnots, rm1TubeValues, rm1TubeFirstTangent);

    /** The tube's gain in natural log (0 where it plays as a plain gain, below 0 as it
        compresses) for an input swinging to +-peak about its rest: the output peak over the
        input peak, as the compression readout measures it. */
    double tubeGainLog (double peak) noexcept
    {
        if (! (peak > 1.0e-6))
            return 0.0;
        peak = std::min (peak, 1.0e12);   // a non-finite peak too: the gain stays finite
        // From 16 out both sides stand within 0.2 % of their limits: the output peak is
        // taken at the limits from there (the first segment's bend below -30 left out).
        constexpr double saturated = 16.0;
        const double a = std::min (peak, saturated);
        const double out = std::max (std::abs (tubeCurve.at (a).value), std::abs (tubeCurve.at (-a).value));
        return out > 0.0 ? std::min (0.0, std::log (out / peak)) : 0.0;
    }

    double inputTaperAt (double knob) noexcept
    {
        const double k = std::isfinite (knob) ? std::clamp (knob, 0.0, 10.0) : 0.0;
        const double a = 100.0 * k;
        const int i = std::min ((int) a, 999);
        return rm1InputTaper[i] + (rm1InputTaper[i + 1] - rm1InputTaper[i]) * (a - i);
    }
}

CurvePoint hermiteCurveAt (double x, const double* knots, const double* values, int count, double firstTangent) noexcept
{
    const int last = count - 1;
    if (! (x > knots[0]))
        return { values[0], firstTangent };
    if (x >= knots[last])
    {
        const double slope = (values[last] - values[last - 1]) / (knots[last] - knots[last - 1]);
        return { values[last] + slope * (x - knots[last]), slope };
    }
    int lo = 0, hi = last;   // knots[lo] <= x < knots[hi]
    while (hi - lo > 1)
    {
        const int mid = (lo + hi) / 2;
        (x >= knots[mid] ? lo : hi) = mid;
    }
    auto tangent = [&] (int i) {
        if (i == 0)
            return firstTangent;
        if (i == last)
            return (values[last] - values[last - 1]) / (knots[last] - knots[last - 1]);
        return (values[i + 1] - values[i - 1]) / (knots[i + 1] - knots[i - 1]);
    };
    const double h = knots[hi] - knots[lo];
    const double t = (x - knots[lo]) / h, t2 = t * t, t3 = t2 * t;
    const double m0 = tangent (lo) * h, m1 = tangent (hi) * h;
    const double y0 = values[lo], y1 = values[hi];
    const double value = (2 * t3 - 3 * t2 + 1) * y0 + (t3 - 2 * t2 + t) * m0 + (-2 * t3 + 3 * t2) * y1 + (t3 - t2) * m1;
    const double slope = ((6 * t2 - 6 * t) * y0 + (3 * t2 - 4 * t + 1) * m0 + (-6 * t2 + 6 * t) * y1 + (3 * t2 - 2 * t) * m1) / h;
    return { value, slope };
}

int rm1LatencySamples (double sampleRate) noexcept
{
    static constexpr int byRate[6] { 24, 24, 48, 48, 96, 96 };
    return byRate[nearestFittedRate6 (sampleRate > 0.0 ? sampleRate : 48000.0)];
}

void Rm1Engine::prepare (double sampleRate) noexcept
{
    const double fs = sampleRate > 0.0 ? sampleRate : 48000.0;   // NaN too
    requestedRate = sampleRate;
    hostRate = fs;
    prepared = true;
    rateIndex = nearestFittedRate6 (fs);
    latency = rm1LatencySamples (fs);
    kernelLength = rm1CorrectionKernelLength (rateIndex);
    const double c = 48000.0 / fs;
    kDecay = 0.001125305556 * c;
    kDown = 0.0008931085433 * c;
    kUp = 0.01157773313 * c;
    channel[0] = channel[1] = Channel {};
    ring = ToneChainRing<512> {};
    linearKernel = nullptr;
    designKey = -1;
    fresh = true;
    weights.reset();
    wetWeightNow = weightFrom = weightTo = 0.0;
    driveTied = false;
    driveLevel = tubeLevelFrom = tubeGainFrom = tubeGainTo = 0.0;
    compression = 0.0f;
}

void Rm1Engine::reset() noexcept
{
    if (prepared && hostRate > 0.0)
        prepare (requestedRate);
}

void Rm1Engine::setParams (const Rm1Params& p) noexcept
{
    const int mic = std::clamp (p.rm_src, 0, 1);
    const int lowCut = std::clamp (p.rm_lc, 0, 2);
    const int step = std::clamp (p.rm_gain, 0, 4);
    const bool transformer = p.rm_xfmr;
    const int key = 2 * (step + 15 * mic + 5 * lowCut) + (transformer ? 0 : 1);

    if (key != designKey)
    {
        designKey = key;
        coreCurve = mic ? rm1CoreCurveMic : rm1CoreCurveLine;
        coreCoeff = M_PI * (mic ? 1.022720703 : 5.220383055) / hostRate;

        const double k = 2.0 * hostRate;
        lowCutOn = lowCut > 0;
        const double t = lowCut == 1 ? 676.54031 : 994.46393;
        lcB0 = k / (k + t);
        lcA1 = (t - k) / (k + t);

        const double* e = rm1ResponseSections + 4 * (10 * mic + (transformer ? step : 5 + 2));
        const double w = e[0], q = e[1], t0 = e[2], t1 = e[3];
        const double k2 = k * k, wq = k * w / q, a = wq + k2 + w * w;
        hpB0 = hpB2 = k2 / a;
        hpB1 = -2.0 * k2 / a;
        hpA1 = 2.0 * (w * w - k2) / a;
        hpA2 = (k2 - wq + w * w) / a;
        shB0 = (k + t0) / (k + t1);
        shB1 = (t0 - k) / (k + t1);
        shA1 = (t1 - k) / (k + t1);
        constexpr double w1k = 6283.18530717958;
        shelfGain1k = std::sqrt ((t0 * t0 + w1k * w1k) / (t1 * t1 + w1k * w1k));

        const double* kernel = rm1CorrectionKernel (rateIndex, 2 * mic + (transformer ? 0 : 1));
        if (kernel != linearKernel)
        {
            linearKernel = kernel;
            for (int i = 0; i < kernelLength; ++i)
                linearReversed[kernelLength - 1 - i] = kernel[i];
        }
    }

    // The minimum-phase copy is only asked for when it is to be used; prepareToPlay has
    // filled the cache, so this is a lookup.
    if (zeroLatency && minimumFrom != linearKernel)
    {
        const auto& minimum = minPhaseKernelFor (linearKernel, kernelLength);
        minimumKernel = minimum.size() == (size_t) kernelLength ? minimum.data() : nullptr;
        minimumFrom = minimumKernel != nullptr ? linearKernel : nullptr;
        if (minimumKernel != nullptr)
            for (int i = 0; i < kernelLength; ++i)
                minimumReversed[kernelLength - 1 - i] = minimumKernel[i];
    }

    padGain = mic && p.rm_pad ? 0.1 : 1.0;
    inTarget = std::pow (10.0, gainStepDb[mic][step] / 20.0) * inputTaperAt (p.rm_in);
    const double out = std::pow (10.0, rm1OutputToDb (std::isfinite (p.rm_out) ? p.rm_out : 0.5) / 20.0);
    outTarget = p.rm_phase ? -out : out;
}

double Rm1Engine::transformerStage (Channel& c, double x) const noexcept
{
    const auto& curve = coreCurve == rm1CoreCurveMic ? coreMic : coreLine;
    const double h = coreCoeff;
    const double d = c.a + h * (x + c.u);
    double a = c.a;
    for (int i = 0; i < 3; ++i)
    {
        const auto phi = curve.at (std::abs (a));
        a -= ((1.0 + h) * a + h * std::copysign (phi.value, a) - d) / (h * phi.slope + 1.0 + h);
    }
    const double u = x - a - std::copysign (curve.at (std::abs (a)).value, a);
    c.a = a;
    c.u = u;
    return u;
}

template <int C>
void Rm1Engine::run (float* const* channels, int numSamples, const float* inRamp, float& inPeak, float& outPeak, double mix) noexcept
{
    const double glide = std::exp (-1.0 / (0.015 * hostRate));
    const bool minimum = zeroLatency && minimumKernel != nullptr && minimumFrom == linearKernel;
    const double* kernel = minimum ? minimumReversed : linearReversed;
    const int dryDelay = minimum ? 0 : latency;
    double inLevel = 0.0, outLevel = 0.0;

    // The gains glide in dB, falls in 2 ms and rises in 15 ms: where one gain is lowered
    // while another is raised, the lowered one is down before the raised one is far up,
    // so the moments between lie between the two settings. (Glided as amplitudes, a rise
    // is most of the way up in dB while a fall of the same time has hardly begun.)
    const double fall = std::exp (-1.0 / (0.002 * hostRate));
    const double padTargetLog = std::log (padGain);
    const double knobTargetLog = std::log (std::max (inTarget, 1.0e-9));
    auto glideLog = [glide, fall] (double& now, double target)
    {
        now = target + (target > now ? glide : fall) * (now - target);
        if (std::abs (now - target) < 1.0e-9)
            now = target;
        return std::exp (now);
    };
    // The input knob's silence (at 1.53 and below) is carried by the wet weight: it goes
    // to none and comes back from none on the weights' curve, and the drive drops or comes
    // back at once where it is not heard. (Glided in dB to and from silence, the drive left
    // or arrived on a curve of its own, tens of milliseconds from the dry share's, which
    // stood at the new setting's value without the wet it meets.)
    constexpr double silentDrive = 1.0e-6;   // -120 dB
    const bool silenced = inTarget < silentDrive;
    const bool wetAtNone = weights.progress >= 1.0 && weights.wet == 0.0;
    if ((silenced && wetAtNone) || (! silenced && inNow < silentDrive))
    {
        inLog = knobTargetLog;
        inNow = inTarget;
    }
    // While the wet weight fades to none the drive stays where it is.
    const double inTargetLog = silenced ? inLog : knobTargetLog;
    // The mix and the output gain on one curve: the dry share and the wet weight move
    // together, the wet weight in dB at the pace of the output gain it carries, through
    // zero where the polarity changes. (The mix on a curve of its own beside the output
    // gain's, the moments between weighed the dry and a polarity-flipped wet in
    // proportions neither setting has, and where the two nearly cancel they played well
    // above both.)
    //
    // The glide carries the drive too (the pad and input gains ahead of the tube): it moves
    // the whole wet gain, and while that keeps its sign the drive's decibels move on the
    // glide's progress, the weight after the tube being the whole gain over the drive. With
    // the drive on a pace of its own (a lowered input down in 2 ms while a raised output
    // came up over 15), the moments between weighed a wet far weaker than either setting's
    // against the dry it cancels (8 dB over both). Through zero the drive keeps its own
    // pace and the weight after the tube moves as a plain gain, as before, with one
    // exception: where the whole wet gain falls through zero, the drive moves on the
    // glide's progress too, so that the wet falls with the dry share it cancels, whether
    // the tube plays as a plain gain or compresses. (On its own pace a drive lowered tens
    // of decibels took the cancelling wet away in a few milliseconds, while the dry share,
    // on the 15 ms pace of a weight after the tube raised through zero, stood near its old
    // value: 12 dB over both settings; from a compressing tube, a flipped wet at a hot drive
    // turned upright with the input lowered to just above its silence and the mix raised
    // from 12 % to 98 %, 7.4 dB.) The same holds where the whole
    // wet gain rises through zero while the tube plays as a plain gain at both drives: a
    // drive raised 22 dB on its own 15 ms pace while the lowered weight after the tube and
    // the raised dry share arrived in 2 ms left the dry share without most of the flipped
    // wet that cancels it (7 to 9 dB over both settings); tied, the dry share and the wet
    // rise together on the glide's 15 ms. Where the tube compresses under a wet rising
    // through zero, the whole gain is not what is heard, and the drive keeps its own pace.
    //
    // While the drive is tied, the weight after the tube also makes up for the tube's
    // compression on the way: the tube's gain at the drive now (from the last block's peak
    // into it, scaled by the drive's move) against its gain on an even path in dB between
    // its gains at the two drives, so that what is heard moves in dB at the whole gain's
    // pace. (Without it, a drive raised 33 dB into the tube's curve under a weight lowered
    // 17.5 dB raised the whole gain 15.7 dB at an even pace while the compression, some
    // 17 dB at the new drive, came only with the drive's last decibels: the moments between
    // played the wet nearly uncompressed, 6.5 dB over both settings; a drive lowered out of
    // the curve under a raised weight let the compression go with its first decibels, the
    // mirror of it.) The two ends are the settings' own weights.
    constexpr float linearTube = 1.0f;   // dB: the tube's compression below which it plays as a plain gain
    const double restWet = silenced ? 0.0 : mix * outTarget;
    weights.begin (1.0 - mix, restWet * padGain * inTarget, ToneBlendGlide::Shape::decibels);
    if (weights.progress == 0.0)   // a new glide from where the gains stand
    {
        padFromLog = padLog;
        inFromLog = inLog;
        weightFrom = wetWeightNow;
        weightTo = restWet;
        tubeLevelFrom = driveLevel;
        tubeGainFrom = tubeGainLog (driveLevel);
        tubeGainTo = tubeGainLog (driveLevel * std::exp (padTargetLog + inTargetLog - padFromLog - inFromLog));
        // Through zero the drive is tied where the whole gain falls, and where it rises
        // while the tube plays as a plain gain at both drives.
        const bool throughZero = weights.fromWet * weights.toWet < 0.0;
        const bool plainAtNewDrive = tubeGainTo > -linearTube * std::log (10.0) / 20.0;
        driveTied = weights.fromWet * weights.toWet > 0.0
                    || (throughZero && (! weights.wetRising() || (compression < linearTube && plainAtNewDrive)));
    }
    const bool wetRising = driveTied ? weights.wetRising() : std::abs (weightTo) > std::abs (weightFrom);
    const double weightStep = 1.0 - (wetRising ? glide : fall);
    // The output meter shows the wet path at the output gain, whatever the mix.
    const double meterGain = mix >= 1.0e-3 ? 1.0 / mix : 0.0;
    const double quietMeterGain = mix >= 1.0e-3 ? 0.0 : shelfGain1k * std::abs (outTarget);

    for (int n = 0; n < numSamples; ++n)
    {
        weights.next (weightStep);
        const bool gliding = weights.progress < 1.0;
        if (driveTied && gliding)
        {
            padLog = padFromLog + (padTargetLog - padFromLog) * weights.progress;
            inLog = inFromLog + (inTargetLog - inFromLog) * weights.progress;
            padNow = std::exp (padLog);
            inNow = std::exp (inLog);
        }
        else if (driveTied)
        {
            padLog = padTargetLog;
            inLog = inTargetLog;
            padNow = padGain;
            inNow = inTarget;   // tied only while not silenced
        }
        else
        {
            padNow = padLog == padTargetLog ? padGain : glideLog (padLog, padTargetLog);
            inNow = inLog != inTargetLog ? glideLog (inLog, inTargetLog) : silenced ? inNow : inTarget;
        }
        // The tube's bias is built by the signal it was driven with: a lowered drive keeps
        // it at the same share of the signal. Left where the old drive put it, it would
        // hold the tube far off its rest while it decays, a swing the output stage (often
        // raised in the same change) plays 20 dB and more above both settings.
        const double driveGain = padNow * inNow;
        if (driveGain < driveGainWas)
        {
            const double share = driveGain / driveGainWas;
            for (int c = 0; c < C; ++c)
                channel[c].bias *= share;
        }
        driveGainWas = driveGain;
        double tubeMakeUp = 1.0;
        if (driveTied && gliding && tubeGainFrom + tubeGainTo < 0.0)
        {
            const double level = tubeLevelFrom * std::exp (padLog + inLog - padFromLog - inFromLog);
            const double evenGain = tubeGainFrom + (tubeGainTo - tubeGainFrom) * weights.progress;
            tubeMakeUp = std::exp (evenGain - tubeGainLog (level));
        }
        wetWeightNow = ! gliding   ? restWet
                       : driveTied ? weights.wet / driveGain * tubeMakeUp
                                   : weightFrom + (weightTo - weightFrom) * weights.progress;
        // Through zero with the drive falling on its own pace, the weight's part of the new
        // sign plays the tube's output at the drive it goes to: the tube's output at the
        // drive now over that is taken out until the drive has arrived. (As a plain gain the
        // weight, raised 38 dB through zero, crossed within a tenth of a millisecond and
        // rose in phase with the dry share while a drive lowered 30 dB still drove the tube
        // hot: the dry share the old wet had cancelled met a wet above both settings', 6.6 dB
        // over both.)
        if (! driveTied && gliding && weightFrom * weightTo < 0.0 && wetWeightNow * weightTo > 0.0)
        {
            const double levelNow = tubeLevelFrom * std::exp (padLog + inLog - padFromLog - inFromLog);
            const double levelTo = tubeLevelFrom * std::exp (padTargetLog + inTargetLog - padFromLog - inFromLog);
            if (levelNow > levelTo && levelNow > 1.0e-6)
                wetWeightNow *= levelTo * std::exp (tubeGainTo) / (levelNow * std::exp (tubeGainLog (levelNow)));
        }
        float dry[2], dryShare[2];
        for (int c = 0; c < C; ++c)
        {
            auto& s = channel[c];
            const float x = channels[c][n];
            inPeak = std::max (inPeak, std::abs (x));
            dry[c] = s.dry.push (x, dryDelay);
            dryShare[c] = s.dryShare.push ((float) ((double) x * weights.dry), dryDelay);

            double p = transformerStage (s, (double) x * padNow);
            if (lowCutOn)
            {
                const double y = lcB0 * (p - s.lcX1) - lcA1 * s.lcY1;
                s.lcX1 = p;
                s.lcY1 = y;
                p = y;
            }

            const double drive = p * inNow;
            const double v = std::clamp (s.bias + drive, -40.0, 40.0);
            const double g = tubeCurve.at (v).value;
            const double excess = g - v;
            s.bias += excess * (excess < 0.0 ? kDown : kUp) - s.bias * kDecay;
            inLevel = std::max (inLevel, std::abs (drive));
            outLevel = std::max (outLevel, std::abs (g));
            outPeak = std::max (outPeak, (float) (std::abs (g) * quietMeterGain));

            const double wet = g * wetWeightNow;
            const double hp = hpB0 * wet + s.hp1;
            s.hp1 = hpB1 * wet - hpA1 * hp + s.hp2;
            s.hp2 = hpB2 * wet - hpA2 * hp;
            const double sh = shB0 * hp + s.shelf;
            s.shelf = shB1 * hp - shA1 * sh;
            ring.push (c, sh * shelfGain1k);
        }

        double fir[2];
        toneChainDetail::dot<C> (kernel, ring.window (kernelLength), kernelLength, fir);
        ring.advance();
        for (int c = 0; c < C; ++c)
        {
            outPeak = std::max (outPeak, (float) std::abs (fir[c] * meterGain));
            // The IN fade as toneMixSample makes it, in double.
            const float mixed = (float) ((double) dryShare[c] + fir[c]);
            channels[c][n]
                = zeroIfNonFinite ((float) ((double) dry[c] + (double) inRamp[n] * ((double) mixed - (double) dry[c])));
        }
    }

    driveLevel = inLevel;
    compression = inLevel > 1e-6 && outLevel > 0.0 ? (float) std::clamp (20.0 * std::log10 (inLevel / outLevel), 0.0, 24.0) : 0.0f;
}

void Rm1Engine::process (float* const* channels, int numChannels, int numSamples, const Rm1Params& params,
                         const float* inRamp, double sampleRate, float& inPeak, float& outPeak, float mix) noexcept
{
    if (! prepared || ! (sampleRate == requestedRate))
        prepare (sampleRate);
    setParams (params);
    if (fresh)
    {
        inNow = inTarget;
        padNow = padGain;
        driveGainWas = padGain * inTarget;
        padLog = std::log (padGain);
        inLog = std::log (std::max (inTarget, 1.0e-9));
        fresh = false;
    }

    const int used = std::clamp (numChannels, 1, 2);
    const double m = std::clamp ((double) mix, 0.0, 1.0);
    if (used == 2)
        run<2> (channels, numSamples, inRamp, inPeak, outPeak, m);
    else
        run<1> (channels, numSamples, inRamp, inPeak, outPeak, m);

    for (int c = 0; c < used; ++c)
    {
        auto& s = channel[c];
        if (! std::isfinite (s.a + s.u + s.bias + s.hp1 + s.hp2 + s.shelf + s.lcY1))
        {
            const ToneDryRing dry = s.dry, dryShare = s.dryShare;
            s = Channel {};
            s.dry = dry;
            s.dryShare = dryShare;
            for (auto& entry : ring.d)
                entry[c] = 0.0;
        }
    }
}
