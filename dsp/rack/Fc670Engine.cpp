#include "dsp/rack/Fc670Engine.h"

#include "dsp/rack/Fc670Tapers.h"
#include "dsp/rack/RackFilters.h"
#include "dsp/rack/RackSlotParams.h"

#include <algorithm>
#include <cmath>

bool designFc670ToneSection (BiquadCoeffs& c, const Fc670ToneSection& t, double fs) noexcept
{
    switch (t.type)
    {
        case fc670HighPass:
            designHighPass (c, t.hz, t.q, fs);
            return true;
        case fc670Peaking:
            designPeaking (c, t.hz, t.q, t.db, fs);
            return true;
        case fc670HighShelf:
            designHighShelf (c, t.hz, t.q, t.db, fs);
            return true;
        case fc670LowShelf:
            designLowShelf (c, t.hz, t.q, t.db, fs);
            return true;
        default:
            return false;
    }
}

const Fc670ModelFit fc670Models[3] {
    // "660"
    { { -56.09f, -41.45f, -26.81f, -22.37f, -17.93f, -15.925f, -13.92f, -11.95f, -9.98f, -7.97f, -5.96f,
        -3.98f, -2, 0, 2, 3.995f, 5.99f, 7.985f, 9.98f, 11.955f, 13.93f },
      { -20, -18, -16, -14, -12, -10, -8, -6, -4, -2, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20 },
      { { 0, 3.282438f, 0.3f, 0 }, { 1, 20.00004f, 0.2733727f, -6.074099f }, { 1, 168.6023f, 0.7698331f, -1.022671f },
        { 1, 991.9242f, 0.2000012f, -2.950044f }, { 1, 13410.67f, 0.2906865f, -3.057137f }, { 2, 21601.28f, 0.4397562f, -11.99997f } },
      3.769656f,
      { 0, 0.5f, 0.747681f, 1 }, { 6.007502f, -0.1827483f, -6.463028f, -15.46428f },
      { 0.9811153f, 0.9193394f, 0.8903422f, 0.8114831f }, { 2.28134f, 5.181332f, 13.62078f, 34.71878f },
      { 0, 0.3f, 0.5f, 0.8f, 1 }, { -59.43327f, -20.07546f, 0, 11.53176f, 14.91782f },
      0.0002944821f, 0.01503654f, -0.003257496f, 0.0392792f, 0.01024294f, 0.1828521f,
      -0.4771671f, 0.7471723f, 4.068002f,
      true, false,
      { { 1.173371f, 74.30515f, 5, 60000, 0.02243882f },
        { 0.6259783f, 255.7368f, 5, 40.48195f, 0.06606968f },
        { 0.8881159f, 955.1504f, 28337.2f, 20.84024f, 8.485543e-12f },
        { 2.330906f, 1819.276f, 17.98186f, 59971.94f, 0.01562512f },
        { 0.9001129f, 349.9723f, 44.66804f, 13009.7f, 0.3174362f },
        { 0.1829001f, 121.794f, 52.91604f, 10127.66f, 0.2453198f } } },

    // "670"
    { { -16.02f, -14.99f, -13.96f, -12.945f, -11.93f, -10.94f, -9.95f, -8.94f, -7.93f, -6.925f, -5.92f,
        -4.94f, -3.96f, -2.965f, -1.97f, -0.985f, 0, 0.975f, 1.95f, 2.97f, 3.99f },
      { -20, -18, -16, -14, -12, -10, -8, -6, -4, -2, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20 },
      { { 0, 10.94076f, 0.8605636f, 0 }, { 1, 25.82839f, 3.406574f, -2.37096f }, { 1, 212.4346f, 0.4426949f, 0.4742223f },
        { 1, 1688.325f, 0.2640469f, 0.578317f }, { 1, 6896.085f, 0.8762669f, 0.2317637f }, { 2, 21678.96f, 0.4883149f, -7.2449f } },
      0.4574027f,
      { 0, 0.5f, 0.86084f, 1 }, { -0.6120829f, -6.566931f, -17.44128f, -21.11565f },
      { 1.043254f, 0.9810393f, 0.8733604f, 0.8521417f }, { 6.573115f, 10.13278f, 22.34602f, 39.99997f },
      { 0, 0.3f, 0.5f, 0.8f, 1 }, { 4.699249f, -4.960888f, 0, 3.65395f, 5.733474f },
      0.000607882f, 0.04499871f, -0.01843048f, 0.06733153f, 0.05239873f, -0.81793f,
      -0.3981005f, 3.387233f, 3.134304f,
      true, true,
      { { 2.672206f, 82.18059f, 5, 22797.54f, 0.03318029f },
        { 1.316933f, 257.0475f, 30000, 20, 0.03581914f },
        { 1.086421f, 848.6666f, 5, 60000, 0.03923008f },
        { 2.728879f, 1759.73f, 8.077132f, 59999.84f, 0.03841921f },
        { 2.08279f, 428.7667f, 59.87439f, 19577.71f, 0.2763309f },
        { 0.2021671f, 116.6953f, 46.1413f, 8821.125f, 0.2512248f } } },

    // "670 Legacy"
    { { -10.31f, -9.285f, -8.26f, -7.23f, -6.2f, -5.185f, -4.17f, -3.13f, -2.09f, -1.045f, 0,
        1.045f, 2.09f, 3.185f, 4.28f, 5.44f, 6.6f, 7.825f, 9.05f, 10.505f, 11.96f },
      { -16.16668f, -14.91668f, -13.66668f, -12.41668f, -11.16668f, -10.16668f, -9.166675f, -7.916675f, -6.666675f,
        -5.416675f, -4.166675f, -2.916675f, -1.666675f, -0.416675f, 0.833325f, 1.833325f, 2.833325f, 4.083325f,
        5.333325f, 6.583325f, 7.833325f },
      { { 0, 3.923268f, 0.3000002f, 0 }, { 1, 20.00008f, 0.2143321f, -11.99943f }, { 1, 145.0665f, 0.5523242f, -1.636362f },
        { 1, 617.2777f, 0.2348008f, -8.408533f }, { 1, 8279.369f, 0.2952068f, -3.457345f }, { 2, 6953.914f, 0.2473877f, -10.52066f } },
      16.45143f,
      { 0, 0.5f, 0.939972f, 1 }, { -4.258922f, -9.831707f, -21.92473f, -25.0621f },
      { 0.9486562f, 0.9097537f, 0.7968697f, 0.7671939f }, { 4.027157f, 5.063321f, 21.75861f, 35.37048f },
      { 0, 0.3f, 0.5f, 0.8f, 1 }, { -59.53234f, -4.647097f, 0, 3.936127f, 5.930292f },
      0.003048695f, -0.005886644f, -1.979328e-07f, 0.005481474f, 0.004216837f, -0.03585985f,
      0.08102139f, 1.973823f, -1.786002f,
      false, true,
      { { 0.359048f, 88.1109f, 29999.85f, 20.01058f, 0.06552546f },
        { 0.2188353f, 237.0148f, 30000, 20, 0.08097746f },
        { 0.3979147f, 815.4389f, 29983.39f, 54586.94f, 1.363691e-12f },
        { 0.9739752f, 1944.933f, 29998.38f, 20.00704f, 0.0009311927f },
        { 0.3776204f, 450.3323f, 355.6886f, 60000, 0.19584f },
        { 0.05f, 137.2535f, 496.1203f, 60000, 0.1554427f } } },
};

namespace
{
    constexpr double pi = 3.14159265358979323846;

    float finiteOr (float v, float fallback) noexcept
    {
        return std::isfinite (v) ? v : fallback;
    }

    /** A 21-point taper read at clamp (knob, 0, 1) x 20. */
    float taperAt (const float (&points)[21], float knob) noexcept
    {
        const float v = std::clamp (knob, 0.0f, 1.0f) * 20.0f;
        const int i = std::min ((int) v, 19);
        return points[i] + (points[i + 1] - points[i]) * (v - (float) i);
    }

    double timeCoeff (double ms, double fs) noexcept
    {
        return 1.0 - std::exp (-1000.0 / (std::max (ms, 0.0001) * fs));
    }

    /** How long after a change of the curve or a raised drive deeper reduction is taken at
        once: a few milliseconds, time for the loud peaks of what plays to reach the
        detector. */
    int catchLength (double fs) noexcept
    {
        return (int) (0.005 * fs);
    }

    /** The crossfade from a model's tone sections to the next one's: 10 ms. */
    int fadeLength (double fs) noexcept
    {
        return std::max (1, (int) (0.01 * fs));
    }

    bool channelFinite (const Fc670Channel& c) noexcept
    {
        bool ok = std::isfinite (c.envelopeA) && std::isfinite (c.envelopeB) && std::isfinite (c.thump)
                  && std::isfinite (c.previousFraction) && std::isfinite (c.feedback) && c.sidechain.finite();
        for (const auto& s : c.tone)
            ok = ok && s.finite();
        for (const auto& s : c.fadingTone)
            ok = ok && s.finite();
        return ok;
    }
}

float lookupBreakpoints (const float* xs, const float* ys, int count, float x) noexcept
{
    if (x <= xs[0])
        return ys[0];
    for (int i = 0; i < count - 1; ++i)
        if (x <= xs[i + 1])
            return ys[i] + (ys[i + 1] - ys[i]) * (x - xs[i]) / std::max (xs[i + 1] - xs[i], 0.000001f);
    return ys[count - 1];
}

double fc670KneeAmount (double over, double K) noexcept
{
    if (! (K > 0.000001))
        return std::max (over, 0.0);
    const double half = K / 2.0;
    if (over <= -half)
        return 0.0;
    if (over >= half)
        return over;
    return (over + half) * (over + half) / (2.0 * K);
}

void Fc670Engine::reset() noexcept
{
    channel[0] = {};
    channel[1] = {};
    preparedRate = 0.0;
    lastModel = -1;
    lastSidechainFrequency = -1.0f;
    catchSamples = 0;
    settleOnStart = false;
    lastTimeConstant = -1;
    fadeSamples = 0;
    lastInputGain = 0.0;
}

float Fc670Engine::process (const RackBayContext& bay, float* const* channels, int numChannels, int numSamples,
                            const RackSlotParams& params, const float* ramp) noexcept
{
    const Fc670Params defaults;
    const auto& in = params.fc670;
    const int modelIndex = std::clamp (in.k_model, 0, 2);
    const auto& M = fc670Models[modelIndex];
    const double fs = bay.sampleRate > 0.0 ? bay.sampleRate : 48000.0;

    const float f = M.hasSidechainFilter ? fc670SidechainFrequencyAt (finiteOr (in.k_scf, defaults.k_scf)) : 0.0f;
    if (! (fs == preparedRate && modelIndex == lastModel && std::abs (f - lastSidechainFrequency) <= 0.01f))
    {
        // A unit already playing holds its reduction through a new curve or detector
        // filter, and takes any deeper one at once (below): otherwise a loud input held
        // down by tens of dB under the old model would pass near full level under the new
        // output gain until the attack caught up.
        if (lastModel >= 0)
            catchSamples = catchLength (fs);
        // A unit that a kind change starts at rest inside loud program would pass it at its
        // full output gain until the attack caught up (at the slow time constants tens of
        // milliseconds, 50 dB over both settings for a program the old kind held far down):
        // it takes the program's reduction at once as well.
        if (settleOnStart)
            catchSamples = catchLength (fs);
        settleOnStart = false;
        // New tone sections start from rest; the old ones, on their own memories, fade out
        // over them. Old memories under new coefficients would ring at the old level,
        // through sections tuned down to a few hertz, for up to a second.
        if (modelIndex != lastModel && lastModel >= 0 && fs == preparedRate)
        {
            for (int t = 0; t < 6; ++t)
                fadingSections[t] = toneSections[t];
            for (auto& ch : channel)
                for (int t = 0; t < 6; ++t)
                {
                    ch.fadingTone[t] = ch.tone[t];
                    ch.tone[t] = {};
                }
            fadeSamples = fadeLength (fs);
            fadeTotal = fadeSamples;
            // The old sections keep their own model's offset; under the new one's they would
            // play up to 16 dB hot (the "670 Legacy" sections cut that much more). And a
            // raised Output knob does not reach them (see fadingOutputCap).
            fadingGain = std::pow (10.0, (fc670Models[lastModel].outputOffsetDb - M.outputOffsetDb) / 20.0);
            fadingOutputCap = lastOutputGain;
        }
        preparedRate = fs;
        lastModel = modelIndex;
        lastSidechainFrequency = f;
        for (int s = 0; s < 6; ++s)
        {
            const auto& t = M.tone[s];
            toneSections[s] = {};
            designFc670ToneSection (toneSections[s], t, fs);
        }
        sidechainActive = f > 20.0f;
        sidechainHighPass = {};
        if (sidechainActive)
            designHighPass (sidechainHighPass, f, 0.707, fs);
    }

    const double inputGain = std::pow (10.0, taperAt (M.inputTaper, finiteOr (in.k_in, defaults.k_in)) / 20.0);
    const double outputGain = std::pow (10.0, (taperAt (M.outputTaper, finiteOr (in.k_out, defaults.k_out)) + M.outputOffsetDb) / 20.0);
    const float d = finiteOr (in.k_dc, defaults.k_dc);
    const double threshold = lookupBreakpoints (M.dcKnob, M.thresholdBase, 4, d)
                           - lookupBreakpoints (M.thresholdKnob, M.thresholdOffset, 5, finiteOr (in.k_thr, defaults.k_thr));
    const double slope = lookupBreakpoints (M.dcKnob, M.slopeFactor, 4, d);
    const double K = lookupBreakpoints (M.dcKnob, M.kneeWidth, 4, d);
    const auto& T = M.timeConstants[std::clamp (in.k_tc, 0, 5)];
    const double cA = timeCoeff (T[0], fs), cB = timeCoeff (T[1], fs), cC = timeCoeff (T[2], fs), cD = timeCoeff (T[3], fs);
    const double E = T[4];
    const double b = std::clamp (finiteOr (in.k_bal, defaults.k_bal), 0.0f, 1.0f) - 0.5;
    const double a0 = M.q0 + M.qB * b + M.qA * std::abs (b);
    const double s = M.thumpBalanceScale * b;
    const double p = std::exp (-2.0 * pi * M.thumpHz / fs);
    const double w = M.detectorFeedback;
    const double m = std::clamp (finiteOr (params.mix, 1.0f), 0.0f, 1.0f);

    const int count = channels == nullptr ? 0 : std::clamp (numChannels, 1, 2);
    const int n = count == 0 ? 0 : std::max (numSamples, 0);
    const bool sumDiff = M.hasLatVert && in.k_ms && count == 2;
    const bool linked = ! M.hasLatVert || in.k_link;
    const double outScale = outputGain * m, dryScale = 1.0 - m;
    const double fadingOutScale = std::min (outputGain * fadingGain, fadingOutputCap) * m;
    lastOutputGain = outputGain;

    // The tone sections after the curve hold their past at the old input gain: a lowered
    // one rescales them, as if that past had come in at it. Left as they were, an Input
    // lowered 64 dB under an Output raised 37 dB and a mix raised from 2 % to 75 % (all at
    // once) let the sections' memory of the hot past ring out under the new output gain
    // (19.5 dB over both settings). (A raised one leaves them: they ring at the lower level.)
    if (lastInputGain > 0.0 && inputGain < lastInputGain)
        for (auto& ch : channel)
            for (int t = 0; t < 6; ++t)
            {
                ch.tone[t].scale (inputGain / lastInputGain);
                ch.fadingTone[t].scale (inputGain / lastInputGain);
            }
    lastInputGain = inputGain;

    // The drive into the curve: the input gain over the threshold, in dB. Raised by more than
    // a trace, or under another time constant or detection, deeper reduction is taken at
    // once too. (A lowered drive needs nothing: the reduction holds the level lower until
    // it releases.)
    const double drive = 20.0 * std::log10 (inputGain) - threshold;
    const int timeConstant = std::clamp (in.k_tc, 0, 5);
    if (lastTimeConstant >= 0
        && (drive > lastDrive + 0.5 || slope > lastSlope * 1.01 || timeConstant != lastTimeConstant || sumDiff != lastSumDiff
            || linked != lastLinked))
        catchSamples = catchLength (fs);
    lastDrive = drive;
    lastSlope = slope;
    lastTimeConstant = timeConstant;
    lastSumDiff = sumDiff;
    lastLinked = linked;

    double maxReduction = 0.0;
    float inputPeak = 0.0f, outputPeak = 0.0f;
    const bool held = detectorHeld;
    const bool rising = detectorRising && ! held;

    for (int i = 0; i < n; ++i)
    {
        const float L = channels[0][i], R = channels[count - 1][i];
        double x[2];
        if (sumDiff)
        {
            x[0] = ((double) L + R) * inputGain;
            x[1] = ((double) L - R) * inputGain;
        }
        else
        {
            x[0] = L * inputGain;
            x[1] = R * inputGain;
        }

        double e[2];
        for (int k = 0; k < 2; ++k)
        {
            const double det = sidechainActive ? df1Step (sidechainHighPass, channel[k].sidechain, x[k]) : x[k];
            e[k] = std::abs (w * channel[k].feedback + det);
        }
        if (linked)
            e[0] = e[1] = std::max (e[0], e[1]);

        const bool catching = catchSamples > 0;
        catchSamples -= catching ? 1 : 0;
        double y[2];
        for (int k = 0; k < 2; ++k)
        {
            auto& ch = channel[k];
            const double over = 20.0f * std::log10 ((float) e[k] + 1e-30f) - threshold;
            const double target = fc670KneeAmount (over, K) * slope;
            if (rising)
            {
                // The restarted engines deliver silence, then fade the program in: neither
                // releases the reduction held through the switch, and the program is not
                // let in under envelopes starting again from rest (at the full output gain).
                ch.envelopeA = std::max (ch.envelopeA, target);
                ch.envelopeB = std::max (ch.envelopeB, target);
            }
            else if (! held)
            {
                if (catching && target > (1.0 - E) * ch.envelopeA + E * ch.envelopeB)
                {
                    ch.envelopeA = std::max (ch.envelopeA, target);
                    ch.envelopeB = std::max (ch.envelopeB, target);
                }
                ch.envelopeA += (target - ch.envelopeA) * (target > ch.envelopeA ? cA : cB);
                ch.envelopeB += (target - ch.envelopeB) * (target > ch.envelopeB ? cC : cD);
            }
            const double r = (1.0 - E) * ch.envelopeA + E * ch.envelopeB;
            maxReduction = std::max (maxReduction, r);

            // Level and gain in single precision: finer than the fitted data they follow.
            const double a = std::exp ((float) r * -0.115129254649702f), G = 1.0 - a, xa = x[k] * a;
            // The thump follows the gain as the programme moves it; the step a new setting
            // takes at once moves it silently, or the imbalance would play the whole step
            // as a low-frequency burst under the new output gain.
            ch.thump = (catching || rising ? 0.0 : (G - ch.previousFraction) * (1.0 + p) / 2.0) + p * ch.thump;
            ch.previousFraction = G;
            ch.feedback = ch.thump * s;
            // The colour's terms are fitted to what full scale brings into it; beyond it they
            // keep the gain they have there. Their cube, taken on as the level rose, made a
            // decade more signal a thousand times more (and turned the "670"'s polarity over):
            // a loud step that the slow envelope had not yet caught played far over the
            // steady level of the same program.
            const double u = std::clamp (xa, -1.0, 1.0);
            y[k] = xa + (M.qG * G + a0) * xa * u + (M.cG * G + M.c0) * xa * u * u + ch.feedback;
        }
        if (sumDiff)
        {
            const double sum = (y[0] + y[1]) * 0.5, diff = (y[0] - y[1]) * 0.5;
            y[0] = sum;
            y[1] = diff;
        }

        const float rampNow = ramp[i];
        const double fadeOld = fadeSamples > 0 ? (double) fadeSamples / (double) fadeTotal : 0.0;
        for (int k = 0; k < count; ++k)
        {
            double v = y[k];
            for (int t = 0; t < 6; ++t)
                v = df1Step (toneSections[t], channel[k].tone[t], v);
            double wet = v * outScale;
            if (fadeSamples > 0)
            {
                double old = y[k];
                for (int t = 0; t < 6; ++t)
                    old = df1Step (fadingSections[t], channel[k].fadingTone[t], old);
                wet += (old * fadingOutScale - wet) * fadeOld;
            }
            const double dry = channels[k][i];
            float out = (float) (dry + rampNow * ((wet + dry * dryScale) - dry));
            if (! std::isfinite (out))
                out = 0.0f;
            channels[k][i] = out;
            inputPeak = std::max (inputPeak, (float) std::abs (dry));
            outputPeak = std::max (outputPeak, std::abs (out));
        }
        fadeSamples -= fadeSamples > 0 ? 1 : 0;
    }

    // A channel that a non-finite input reached starts again from silence.
    for (auto& ch : channel)
        if (! channelFinite (ch))
            ch = {};

    const float outDb = 20.0f * std::log10 (std::max (outputPeak, 1.0e-9f));
    bay.gainReduction.store (std::isfinite (maxReduction) ? (float) maxReduction : 0.0f, std::memory_order_relaxed);
    bay.inputDb.store (20.0f * std::log10 (std::max (inputPeak, 1.0e-9f)), std::memory_order_relaxed);
    bay.outputDb.store (outDb, std::memory_order_relaxed);
    return outDb;
}
