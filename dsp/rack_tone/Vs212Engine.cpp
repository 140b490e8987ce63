#include "dsp/rack_tone/Vs212Engine.h"

#include "dsp/eq/MinPhaseKernelCache.h"
#include "dsp/rack_tone/ResonatorBankResponse.h"
#include "dsp/rack_tone/Vs212Tables.h"

#include <algorithm>
#include <cmath>
#include <complex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
    // designFittedBiquads parameters: the log gain, then ln wz, ln Qz, ln wp, ln Qp per section.
    constexpr double cutSet[13] { 2.38408716006e-07,
                                  1.94397833534, -2.99056126149, 5.7535346649, -0.703505659516,
                                  6.43616023323, -0.843148285715, 5.97343561682, -1.14486503252,
                                  8.74563234539, 0.0, 8.74563234539, 0.0 };
    constexpr double mainSet[13] { -0.078014852183,
                                   1.24865485424, 0.0782127503519, 4.12503621142, -0.892941684613,
                                   6.5701646879, -1.67702034031, 4.39398480435, -1.44241809332,
                                   8.06885037883, -2.32229490424, 9.2621337675, -1.15305271781 };
    constexpr double legacySet[13] { 0.000347354077177,
                                     3.29824002681, -0.875226227926, 1.31433454799, -1.19153373328,
                                     3.84133961222, -1.03214413506, 4.00016725287, -0.965345992372,
                                     8.74563234539, 0.0, 8.74563234539, 0.0 };
    constexpr PeakSpec visionTilt { 375.227926721, 0.0166931226146, -3.07221902841 };
    constexpr PeakSpec legacyTilt { 1305.40495784, 0.0100274465382, 2.79082750982 };

    // The coupling stage's nonlinear load G (s) and its derivative.
    constexpr double g3 = 0.22000749065255884, g2abs = 0.007734272731089454, g2 = 0.0024650390213722916;
    constexpr double d2 = 0.6600224719576765, d1abs = 0.015468545462178908, d1 = 0.004930078042744583;
    constexpr double couplingCorner = 29.795214826223464;   // times the sample period
    constexpr double couplingOut = 0.022177350800451908;

    // A polarity this near its target has crossed over.
    constexpr double polarityArrived = 0.999;

    // The soft knee ahead of the clipping curve.
    constexpr double kneeScale = 0.010426502295210319, kneeDepth = 0.0001071969362014428;
    constexpr double kneePower = 19.99999319638098, kneeRoot = 0.10000003401810667;

    std::complex<double> sectionAt (const ToneBiquad& s, std::complex<double> z) noexcept
    {
        return (s.b0 + s.b1 * z + s.b2 * z * z) / (1.0 + s.a1 * z + s.a2 * z * z);
    }

    /** Finds k with knots[k] <= v < knots[k + 1] (k at most count - 2) and the fraction. */
    void findKnot (const double* knots, int count, double v, int& k, double& t) noexcept
    {
        int lo = 0, hi = count - 1;
        while (hi - lo > 1)
        {
            const int mid = (lo + hi) / 2;
            (v >= knots[mid] ? lo : hi) = mid;
        }
        k = lo;
        const double span = knots[lo + 1] - knots[lo];
        t = span > 0.0 ? std::clamp ((v - knots[lo]) / span, 0.0, 1.0) : 0.0;
    }

    double clampKnob (float v) noexcept
    {
        return v > 0.0f ? std::min ((double) v, 1.0) : 0.0;   // NaN reads 0
    }

    inline double softKnee (double y) noexcept
    {
        const double o = std::abs (y) / kneeScale;
        // Below 0.15, o^20 is under half an ulp of 1, so the root is exactly 1. From 8 up,
        // the 1 is under half an ulp of o^20, the root is o^(power x root) and that exponent
        // is 2 to within 1e-15: the step is the knee's depth (to 1e-13, below the rounding
        // of the two powers it stands for).
        double k;
        if (o < 0.15)
            k = kneeDepth * o * o;
        else if (o >= 8.0)
            k = kneeDepth;
        else
            k = kneeDepth * o * o / std::pow (std::pow (o, kneePower) + 1.0, kneeRoot);
        return y >= 0.0 ? y - k : y + k;
    }

    inline double couplingStage (double y, double& state, double h) noexcept
    {
        const double previous = state;
        double s = previous;
        for (int i = 0; i < 4; ++i)
        {
            const double a = std::abs (s);
            const double g = s + g3 * s * s * s - g2abs * s * a + g2 * s * s;
            const double gp = 1.0 + d2 * s * s - d1abs * a + d1 * s;
            s -= (s - previous - (y - g) * h) / (gp * h + 1.0);
        }
        state = s;
        const double g = s + g3 * s * s * s - g2abs * s * std::abs (s) + g2 * s * s;
        return (y - g) * (1.0 + couplingOut * s * s);
    }

#if defined(__SSE2__)
    /** The same steps for two channels in one register: the same operations in the same
        order, so each channel's result is bit for bit the scalar one. */
    inline void couplingStage2 (double* y, double& state0, double& state1, double h) noexcept
    {
        const __m128d in = _mm_loadu_pd (y), previous = _mm_set_pd (state1, state0);
        const __m128d signMask = _mm_set1_pd (-0.0), one = _mm_set1_pd (1.0), hh = _mm_set1_pd (h);
        auto load = [&] (__m128d s) {
            const __m128d a = _mm_andnot_pd (signMask, s);
            // s + g3 s s s - g2abs s a + g2 s s, grouped as the scalar form
            return _mm_add_pd (_mm_sub_pd (_mm_add_pd (s, _mm_mul_pd (_mm_mul_pd (_mm_mul_pd (_mm_set1_pd (g3), s), s), s)),
                                           _mm_mul_pd (_mm_mul_pd (_mm_set1_pd (g2abs), s), a)),
                               _mm_mul_pd (_mm_mul_pd (_mm_set1_pd (g2), s), s));
        };
        __m128d s = previous;
        for (int i = 0; i < 4; ++i)
        {
            const __m128d a = _mm_andnot_pd (signMask, s);
            const __m128d g = load (s);
            const __m128d gp = _mm_add_pd (_mm_sub_pd (_mm_add_pd (one, _mm_mul_pd (_mm_mul_pd (_mm_set1_pd (d2), s), s)),
                                                       _mm_mul_pd (_mm_set1_pd (d1abs), a)),
                                           _mm_mul_pd (_mm_set1_pd (d1), s));
            const __m128d num = _mm_sub_pd (_mm_sub_pd (s, previous), _mm_mul_pd (_mm_sub_pd (in, g), hh));
            s = _mm_sub_pd (s, _mm_div_pd (num, _mm_add_pd (_mm_mul_pd (gp, hh), one)));
        }
        const __m128d g = load (s);
        const __m128d out = _mm_mul_pd (_mm_sub_pd (in, g), _mm_add_pd (one, _mm_mul_pd (_mm_mul_pd (_mm_set1_pd (couplingOut), s), s)));
        _mm_storeu_pd (y, out);
        double st[2];
        _mm_storeu_pd (st, s);
        state0 = st[0];
        state1 = st[1];
    }
#endif
}

namespace
{
    /** Segment lookup for a clipping curve: a uniform grid over the knot range gives the
        segment at each grid point, so finding a segment is one multiply and a short step
        forward instead of a search. Built once, at load time. */
    struct CurveIndex
    {
        static constexpr int cells = 2048;
        double low = 0.0, scale = 0.0;
        short first[cells + 1] {};

        explicit CurveIndex (const double (&curve)[3][122]) noexcept
        {
            const double* x = curve[0];
            low = x[0];
            scale = cells / (x[121] - x[0]);
            int i = 0;
            for (int c = 0; c <= cells; ++c)
            {
                const double v = low + c / scale;
                while (i + 2 < 122 && v >= x[i + 1])
                    ++i;
                first[c] = (short) i;
            }
        }
    };

    const CurveIndex visionIndex (vs212CurveVision), legacyIndex (vs212CurveLegacy);

    /** The curve at z: straight lines beyond the end knots, else the knot below z that
        knotBelow (x, z) finds, the slope varying linearly to the next. */
    template <typename KnotBelow>
    inline double evaluateCurve (const double (&curve)[3][122], double z, KnotBelow&& knotBelow) noexcept
    {
        const double* x = curve[0];
        const double* v = curve[1];
        const double* s = curve[2];
        constexpr int last = 121;
        if (! (z > x[0]))
            return v[0] + s[0] * (z - x[0]);   // NaN stays NaN
        if (z >= x[last])
            return v[last] + s[last] * (z - x[last]);
        const int i = knotBelow (x, z);
        const double d = z - x[i];
        return v[i] + s[i] * d + 0.5 * (s[i + 1] - s[i]) / (x[i + 1] - x[i]) * d * d;
    }

    inline double curveAt (const double (&curve)[3][122], const CurveIndex& index, double z) noexcept
    {
        return evaluateCurve (curve, z, [&index] (const double* x, double at) noexcept
        {
            constexpr int last = 121;
            int i = index.first[std::min ((int) ((at - index.low) * index.scale), CurveIndex::cells)];
            i -= (i > 0 && at < x[i]) ? 1 : 0;   // the grid point's rounding
            while (i + 1 < last && at >= x[i + 1])
                ++i;
            return i;
        });
    }
}

namespace
{
    /** The curves' slopes at rest, which a plain gain through them keeps. */
    const double visionSlope = curveAt (vs212CurveVision, visionIndex, 1.0e-6) / 1.0e-6;
    const double legacySlope = curveAt (vs212CurveLegacy, legacyIndex, 1.0e-6) / 1.0e-6;

    // dB: the curve's compression below which it plays as a plain gain
    constexpr double plainCurveDb = 1.0;
}

double vs212CurveAt (const double (&curve)[3][122], double z) noexcept
{
    // The engine's own curves go through their grids, so this reads what plays.
    if (&curve == &vs212CurveVision)
        return curveAt (curve, visionIndex, z);
    if (&curve == &vs212CurveLegacy)
        return curveAt (curve, legacyIndex, z);
    return evaluateCurve (curve, z, [] (const double* x, double at) noexcept
    {
        int i = 0;
        double t = 0.0;
        findKnot (x, 122, at, i, t);
        return i;
    });
}

static_assert (toneChainDelay (4) / 2 < Vs212Engine::driveRingSize && toneChainDelay (2) / 2 < Vs212Engine::driveRingSize,
               "the drive ring holds the upsampler's delay");

Vs212Kernels selectVs212Kernels (double sampleRate) noexcept
{
    const double fs = sampleRate > 0.0 ? sampleRate : 48000.0;
    if (fs > 120000.0)
        return {};
    const int r = nearestFittedRate4 (fs);
    return { vs212Kernels[r][0], vs212Kernels[r][1], vs212KernelLengths[r], vs212KernelLatencies[r] };
}

int vs212LatencySamples (double sampleRate) noexcept
{
    const double fs = sampleRate > 0.0 ? sampleRate : 48000.0;
    return selectVs212Kernels (fs).latency + toneChainDelay (fs < 60000.0 ? 4 : 2);
}

void Vs212Engine::prepare (double sampleRate) noexcept
{
    const double fs = sampleRate > 0.0 ? sampleRate : 48000.0;   // NaN too
    requestedRate = sampleRate;
    if (minimum87 == nullptr)
    {
        minimum87 = minPhaseKernelFor (resamplerKernel87, 87).data();
        minimum17 = minPhaseKernelFor (resamplerKernel17, 17).data();
        linearChain.set (resamplerKernel87, resamplerKernel17);
        minimumChain.set (minimum87, minimum17);
    }
    kernels = selectVs212Kernels (fs);
    if (kernels.kernelA != minimumFrom)
    {
        minimumA = minimumB = nullptr;
        minimumFrom = kernels.kernelA;
        if (kernels.length > 0)
        {
            const auto& a = minPhaseKernelFor (kernels.kernelA, kernels.length);
            const auto& b = minPhaseKernelFor (kernels.kernelB, kernels.length);
            if (a.size() == (size_t) kernels.length && b.size() == (size_t) kernels.length)
            {
                minimumA = a.data();
                minimumB = b.data();
            }
        }
        const double* sources[2][2] { { kernels.kernelA, kernels.kernelB }, { minimumA, minimumB } };
        for (int m = 0; m < 2; ++m)
            for (int k = 0; k < 2; ++k)
                for (int i = 0; i < kernels.length; ++i)
                    reversed[m][k][kernels.length - 1 - i] = sources[m][k] != nullptr ? sources[m][k][i] : 0.0;
    }

    hostRate = fs;
    osFactor = fs < 60000.0 ? 4 : 2;
    osRate = osFactor * fs;
    latency = kernels.latency + toneChainDelay (osFactor);

    // Same sizes every time: after the first prepare this reuses the banks' storage.
    designResonatorBank (mainBank, 24, 2.0, 60000.0, 0.7, osRate);
    designResonatorBank (colourBank, 24, 2.0, 60000.0, 0.7, osRate);
    mainFolded.fold (mainBank);
    colourFolded.fold (colourBank);

    cutGain = designFittedBiquads (cutSet, osRate, cutFilter);
    mainGain = designFittedBiquads (mainSet, osRate, mainFilter);
    legacyGain = designFittedBiquads (legacySet, osRate, legacyFilter);
    designPeakPair (visionTilt, osRate, visionEmphasis, visionDeemphasis);
    designPeakPair (legacyTilt, osRate, legacyEmphasis, legacyDeemphasis);

    // Each main section is unity at 1 kHz; its gain there moves into mainGain.
    const auto z1k = std::polar (1.0, -2.0 * M_PI * 1000.0 / osRate);
    for (auto& s : mainFilter)
    {
        const double m = std::abs (sectionAt (s, z1k));
        s.b0 /= m;
        s.b1 /= m;
        s.b2 /= m;
        mainGain *= m;
    }
    hpCoeff = couplingCorner / osRate;

    channel[0] = channel[1] = Channel {};
    mainState = colourState = FoldedBankState {};
    chain.clear();
    ring = ToneChainRing<256> {};
    curveInPeak = curveOutPeak = curveCompressionDb = 0.0;
    weightsWait = -1;
    weightsFall = false;
    fresh = true;
    colourOn = false;
}

void Vs212Engine::reset() noexcept
{
    if (hostRate > 0.0)
        prepare (requestedRate);
}

void Vs212Engine::setParams (const Vs212Params& p) noexcept
{
    const bool legacy = p.p_model, mic = p.p_input, pad = p.p_pad;
    double gainDb;
    const double* rowLow;
    const double* rowHigh;
    double t;
    int k;
    if (legacy || mic)
    {
        findKnot (vs212MicKnots, 400, clampKnob (p.p_mic), k, t);
        gainDb = vs212MicGainsDb[k] + t * (vs212MicGainsDb[k + 1] - vs212MicGainsDb[k]);
        rowLow = vs212MicRows[k];
        rowHigh = vs212MicRows[k + 1];
        if (legacy)
            gainDb -= vs212LegacyOffsetDb;
        if (pad)
            gainDb -= vs212MicPadDb;
    }
    else
    {
        findKnot (vs212LineKnots, 21, clampKnob (p.p_line), k, t);
        gainDb = vs212LineGainsDb[k] + t * (vs212LineGainsDb[k + 1] - vs212LineGainsDb[k]);
        rowLow = vs212LineRows[k];
        rowHigh = vs212LineRows[k + 1];
        if (pad)
            gainDb -= vs212LinePadDb;
    }
    for (int i = 0; i < 49; ++i)
        mainBank.targetWeights[(size_t) i] = rowLow[i] * (1.0 - t) + rowHigh[i] * t;

    if (legacy || (! mic && pad))
    {
        const double* row = legacy ? vs212ColourLegacy : vs212ColourVisionPad;
        std::copy (row, row + 49, colourBank.targetWeights.begin());
        if (! colourOn)
        {
            std::copy (row, row + 49, colourBank.weights.begin());
            colourFolded.fold (colourBank);
            colourState = FoldedBankState {};
        }
        colourOn = true;
    }
    else
    {
        colourOn = false;
    }

    if (p.p_cut && ! cutOn)
        for (auto& c : channel)
            for (auto& s : c.cut)
                s = Df1State<double> {};
    if (legacy && ! legacyOn)
        for (auto& c : channel)
            for (auto& s : c.legacy)
                s = Df1State<double> {};
    if (legacy != legacyOn)
        for (auto& c : channel)
            c.emphasis = c.deemphasis = Df1State<double> {};
    cutOn = p.p_cut;
    legacyOn = legacy;
    useKernelB = ! legacy && ! mic && pad;

    const double input = std::pow (10.0, gainDb / 20.0);
    gainTarget[0] = p.p_phase ? -input : input;
    gainTarget[1] = std::pow (10.0, (std::isfinite (p.p_out) ? (double) p.p_out : 0.0) / 20.0);
}

template <int C>
void Vs212Engine::processSamples (double* u) noexcept
{
    runFolded<C> (mainFolded, mainState, u);
    if (colourOn)
        runFolded<C> (colourFolded, colourState, u);
    const auto& curve = legacyOn ? vs212CurveLegacy : vs212CurveVision;
    const auto& index = legacyOn ? legacyIndex : visionIndex;
    const auto& emphasis = legacyOn ? legacyEmphasis : visionEmphasis;
    const auto& deemphasis = legacyOn ? legacyDeemphasis : visionDeemphasis;
    for (int c = 0; c < C; ++c)
    {
        auto& st = channel[c];
        double y = u[c];
        if (cutOn)
            y = cutGain
                * df1Step (cutFilter[2], st.cut[2], df1Step (cutFilter[1], st.cut[1], df1Step (cutFilter[0], st.cut[0], y)));
        if (legacyOn)
            y = legacyGain
                * df1Step (legacyFilter[2], st.legacy[2],
                           df1Step (legacyFilter[1], st.legacy[1], df1Step (legacyFilter[0], st.legacy[0], y)));
        y = df1Step (mainFilter[2], st.main[2], df1Step (mainFilter[1], st.main[1], df1Step (mainFilter[0], st.main[0], y)));
        y = softKnee (y * driveNow);
        y = df1Step (emphasis, st.emphasis, y);
        curveInPeak = std::max (curveInPeak, std::abs (y));
        y = curveAt (curve, index, y);
        curveOutPeak = std::max (curveOutPeak, std::abs (y));
        u[c] = df1Step (deemphasis, st.deemphasis, y) * mainGain;
    }
#if defined(__SSE2__)
    if constexpr (C == 2)
    {
        couplingStage2 (u, channel[0].hpState, channel[1].hpState, hpCoeff);
        return;
    }
#endif
    for (int c = 0; c < C; ++c)
        u[c] = couplingStage (u[c], channel[c].hpState, hpCoeff);
}

template<int C>
void Vs212Engine::run (float* const* channels, int numSamples, const float* inRamp, float& inPeak, float& outPeak) noexcept
{
    const bool minimum = minimumPhase();
    const ToneChainKernels& chainKernels = minimum ? minimumChain : linearChain;
    const double* fir = reversed[minimum ? 1 : 0][useKernelB ? 1 : 0];
    const int length = kernels.length;
    const int wetDelay = minimum ? 0 : kernels.latency;   // only without a kernel
    const int dryDelay = minimum ? 0 : latency;
    driveDelay = minimum ? 0 : toneChainDelay (osFactor) / 2;   // the upsampling half's
    const double sampleGlide = 1.0 - std::exp (-1.0 / (0.015 * hostRate));
    const double fallGlide = 1.0 - std::exp (-1.0 / (0.002 * hostRate));
    const double weightGlide = 1.0 - std::exp (-32.0 / (0.015 * hostRate));
    const double logGainTarget[2] { std::log (std::abs (gainTarget[0])), std::log (gainTarget[1]) };
    const double polarityTarget = gainTarget[0] < 0.0 ? -1.0 : 1.0;

    for (int n = 0; n < numSamples; ++n)
    {
        if ((n & 31) == 0)
        {
            glideBankWeights (mainBank, mainFolded, weightGlide);
            if (colourOn)
                glideBankWeights (colourBank, colourFolded, weightGlide);
        }
        for (int g = 0; g < 2; ++g)
            logGainNow[g] += (logGainTarget[g] - logGainNow[g]) * (logGainTarget[g] < logGainNow[g] ? fallGlide : sampleGlide);
        polarityNow += (polarityTarget - polarityNow) * sampleGlide;
        gainNow[0] = polarityNow * std::exp (logGainNow[0]);
        gainNow[1] = std::exp (logGainNow[1]);
        // A lowered wet weight falls in 2 ms, as the lowered gains do: a lowered mix on the
        // 15 ms still weighed the wet path while a raised mic gain drove it into the curve
        // (6 dB). While the polarity crosses over, the weights move on the polarity's own
        // curve instead: where a flipped wet cancels most of the dry, a mix fallen in 2 ms
        // left the raised dry share alone while the wet passed through zero (6 dB above
        // both settings). And the dry share moves with the wet weight: a mix lowered from
        // 99 % to 43 % in 2 ms under an output raised 31 dB over 15 ms played the raised dry
        // share against a flipped wet still far too quiet to cancel it (10 dB).
        if (weightsWait >= 0 && weightsWait-- == 0)
        {
            weights.begin (waitingDry, waitingWet, ToneBlendGlide::Shape::decibels);
            weightsFall = true;
        }
        const bool crossing = polarityNow * polarityTarget < polarityArrived;
        weights.next ((weights.wetRising() && ! weightsFall) || crossing ? sampleGlide : fallGlide);

        double x[2] {};
        float dry[2] {};
        toneTakeInput<C> (channels, n, channel, dryDelay, 1.0, inPeak, dry, x);
        driveRing[drivePos] = gainNow[0];
        driveNow = driveRing[(drivePos + driveRingSize - driveDelay) % driveRingSize];
        drivePos = (drivePos + 1) % driveRingSize;
        runToneChain<C> (chain, chainKernels, osFactor, x, [this] (double* v) { processSamples<C> (v); });

        for (int c = 0; c < C; ++c)
            ring.push (c, x[c]);
        double wet[2] {};
        if (length > 0)
            toneChainDetail::dot<C> (fir, ring.window (length), length, wet);
        else
            for (int c = 0; c < C; ++c)
                wet[c] = ring.d[ring.pos + 256 - wetDelay][c];
        ring.advance();
        for (int c = 0; c < C; ++c)
        {
            // The output meter shows the wet path at the output gain, whatever the mix.
            outPeak = std::max (outPeak, (float) std::abs (wet[c] * gainNow[1]));
            channels[c][n] = toneBlendSample (dry[c], wet[c], weights.dry, weights.wet, inRamp[n]);
        }
    }
}

bool Vs212Engine::minimumPhase() const noexcept
{
    return zeroLatency && minimum87 != nullptr && (kernels.length == 0 || (minimumA != nullptr && minimumB != nullptr));
}

void Vs212Engine::process (float* const* channels, int numChannels, int numSamples, const Vs212Params& params,
                           const float* inRamp, double sampleRate, float& inPeak, float& outPeak, float mix) noexcept
{
    if (! (hostRate > 0.0) || ! (sampleRate == requestedRate))
        prepare (sampleRate);
    setParams (params);
    const double m = clampKnob (mix);   // NaN reads 0: it would stay in the glide
    if (fresh)
    {
        mainBank.weights = mainBank.targetWeights;       // same size: no allocation
        colourBank.weights = colourBank.targetWeights;
        mainFolded.fold (mainBank);
        colourFolded.fold (colourBank);
        std::copy (gainTarget, gainTarget + 2, gainNow);
        std::fill (std::begin (driveRing), std::end (driveRing), gainTarget[0]);
        driveNow = gainTarget[0];
        logGainNow[0] = std::log (std::abs (gainTarget[0]));
        logGainNow[1] = std::log (gainTarget[1]);
        polarityNow = gainTarget[0] < 0.0 ? -1.0 : 1.0;
        weights.jumpTo (1.0 - m, m * gainTarget[1]);
        weightsWait = -1;
        inputWas = gainTarget[0];
        fresh = false;
    }

    const double dryTarget = 1.0 - m, wetTarget = m * gainTarget[1];
    const bool waiting = weightsWait >= 0;
    const double lastDry = waiting ? waitingDry : weights.toDry, lastWet = waiting ? waitingWet : weights.toWet;
    if (dryTarget != lastDry || wetTarget != lastWet)
    {
        const int dryDelay = minimumPhase() ? 0 : latency;
        const bool heardFalls = std::abs (wetTarget * gainTarget[0]) < std::abs (lastWet * inputWas);
        if (std::abs (wetTarget) > std::abs (lastWet) && heardFalls && gainTarget[0] * inputWas > 0.0
            && curveCompressionDb < plainCurveDb && dryDelay > 0)
        {
            // A pair already waiting keeps its time: restarted at each change, a wait under
            // changes every short block would hold the old pair for as long as they went on.
            waitingDry = dryTarget;
            waitingWet = wetTarget;
            weightsWait = waiting ? weightsWait : dryDelay;
        }
        else
        {
            weightsWait = -1;
            weights.begin (dryTarget, wetTarget, ToneBlendGlide::Shape::decibels);
            weightsFall = false;
        }
    }
    inputWas = gainTarget[0];
    if (std::clamp (numChannels, 1, 2) == 2)
        run<2> (channels, numSamples, inRamp, inPeak, outPeak);
    else
        run<1> (channels, numSamples, inRamp, inPeak, outPeak);

    const double slope = legacyOn ? legacySlope : visionSlope;
    curveCompressionDb
        = curveInPeak > 1.0e-9 && curveOutPeak > 0.0 ? 20.0 * std::log10 (slope * curveInPeak / curveOutPeak) : 0.0;
    curveInPeak = curveOutPeak = 0.0;
    bool finite = true;
    for (const auto& c : channel)
        finite = finite && std::isfinite (c.hpState) && std::isfinite (c.main[2].y1);
    if (! finite)
        prepare (requestedRate);
}

double Vs212Engine::gainDbAt (double f) const noexcept
{
    if (! (hostRate > 0.0) || mainBank.targetWeights.size() < 49 || colourBank.targetWeights.size() < 49)
        return 0.0;
    using cd = std::complex<double>;
    const cd z = std::polar (1.0, -2.0 * M_PI * f / osRate);
    cd h = resonatorBankResponse (mainBank, mainBank.targetWeights.data(), z);
    if (colourOn)
        h *= resonatorBankResponse (colourBank, colourBank.targetWeights.data(), z);
    if (cutOn)
        h *= cutGain * sectionAt (cutFilter[0], z) * sectionAt (cutFilter[1], z) * sectionAt (cutFilter[2], z);
    if (legacyOn)
        h *= legacyGain * sectionAt (legacyFilter[0], z) * sectionAt (legacyFilter[1], z) * sectionAt (legacyFilter[2], z);
    h *= sectionAt (mainFilter[0], z) * sectionAt (mainFilter[1], z) * sectionAt (mainFilter[2], z);
    h *= mainGain * (1.0 - z) / (1.0 + hpCoeff - z);

    double a87 = 0.0;
    for (int i = 0; i < 87; ++i)
        a87 += resamplerKernel87[i] * std::cos ((i - 43) * 2.0 * M_PI * f / (2.0 * hostRate));
    h *= a87 * a87;
    if (osFactor == 4)
    {
        double a17 = 0.0;
        for (int j = 0; j < 17; ++j)
            a17 += resamplerKernel17[j] * std::cos ((j - 8) * 2.0 * M_PI * f / (4.0 * hostRate));
        h *= a17 * a17;
    }
    if (kernels.length > 0)
    {
        const double* k = useKernelB ? kernels.kernelB : kernels.kernelA;
        cd sum = 0.0;
        for (int j = 0; j < kernels.length; ++j)
            sum += k[j] * std::polar (1.0, -2.0 * M_PI * f * (j - kernels.latency) / hostRate);
        h *= sum;
    }
    return 20.0 * std::log10 (std::max (std::abs (h) * std::abs (gainTarget[0]) * gainTarget[1], 1e-9));
}

template void Vs212Engine::processSamples<1> (double*) noexcept;
template void Vs212Engine::processSamples<2> (double*) noexcept;
