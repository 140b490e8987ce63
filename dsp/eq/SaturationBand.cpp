#include "dsp/eq/SaturationBand.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
 #include <emmintrin.h>
 #define TAVI_SATURATION_SSE2 1
#else
 #define TAVI_SATURATION_SSE2 0
#endif

namespace
{
constexpr double pi = 3.14159265358979323846;
// A mix glide's falling share goes in decibel steps down to this fraction (-60 dB) of where it
// started, then to its end at the glide's last sample.
constexpr double fallingShareFloor = 1.0e-3;

// name, driveOffsetDb, emphasisGainDb, emphasisHz, clipOrder, bias, makeupPerDriveDb, makeupOffsetDb,
// lowPassHz, evenAmount, colourEq, colourHighPassHz, colourHighPassQ, colourPeakHz, colourPeakDb,
// colourPeakQ, colourShelfHz, colourShelfDb
constexpr SaturationModel models[numSaturationModels] {
    { "Hygge I",   -17.837329, 17.072803, 27.3008,   2.184305, 0.010498,  0.077025, -0.810047, 149236.97, 0.004872, 0,
      10.0, 0.7071, 1000.0, 0.0, 1.0, 10000.0, 0.0 },
    { "Purple",    -35.328587, 24.435901, 28.3444,   4.800527, 0.66192,   0.093301, -0.539358, 8021.96,   0.542227, 1,
      15.3056, 0.6316, 43.5455, 1.6065, 0.6003, 3839.6851, 1.3308 },
    { "Dark Iron", -15.526267, 2.105276,  772.9034,  3.11508,  0.28343,   0.068917, -0.919567, 95779.39,  0.459131, 0,
      10.0, 0.7071, 1000.0, 0.0, 1.0, 10000.0, 0.0 },
    { "Hot Iron",  -16.879253, 5.275622,  20.0,      1.633472, -0.019363, 0.08682,  -0.794516, 94076.55,  -0.01324, 1,
      14.3386, 0.8085, 74.8581, 0.2376, 2.0992, 7650.2809, 0.1102 },
    { "Hygge II",  -26.642309, 2.080812,  43.8636,   1.427081, -0.013004, 0.008314, -0.598752, 133625.83, 0.073099, 0,
      10.0, 0.7071, 1000.0, 0.0, 1.0, 10000.0, 0.0 },
    { "Boutique",  -20.012039, 4.525801,  1748.8401, 1.923803, -0.046616, 0.072856, -0.813795, 137977.67, 0.004243, 0,
      10.0, 0.7071, 1000.0, 0.0, 1.0, 10000.0, 0.0 },
    { "Vintage",   -40.0,      9.795853,  20.0,      2.459519, -0.651997, -0.006593, -0.577529, 108280.91, 1.17349, 0,
      10.0, 0.7071, 1000.0, 0.0, 1.0, 10000.0, 0.0 },
    { "GE32",      -24.840545, 3.885594,  23.562,    1.04081,  -0.003652, 0.066698, 0.352049,  123693.65, 0.003044, 0,
      10.0, 0.7071, 1000.0, 0.0, 1.0, 10000.0, 0.0 },
    { "Pure 2nd",  -40.0,      29.953217, 45.2015,   1.204357, -0.01113,  0.127412, -1.220274, 53873.86,  0.005011, 1,
      5.0008, 0.6596, 53.2033, 0.643, 0.9255, 1500.0002, 0.066 },
    { "Pure 3rd",  -13.988527, 1.89703,   740.7329,  1.5429,   0.230736,  0.062278, -0.885634, 121897.34, 0.514871, 0,
      10.0, 0.7071, 1000.0, 0.0, 1.0, 10000.0, 0.0 },
};

int clampModel (int model) noexcept { return std::clamp (model, 0, numSaturationModels - 1); }

double clipDirect (double v, double c) noexcept
{
    return v / std::pow (1.0 + std::pow (std::abs (v), c), 1.0 / c);
}

/** Binomial series of (1 + t)^(-1/c) for the clipper's tiny inputs (|v| <= 0.03125, so
    t = |v|^c stays below 0.03125^c < 0.03 for every model): enough terms to reach double
    precision, so the series is the direct formula to the last bit that matters while
    saving its second power. */
struct TinyClipSeries
{
    static constexpr int maxTerms = 32;
    double coefficient[maxTerms] {};
    int terms = 1;

    explicit TinyClipSeries (double c) noexcept
    {
        const double a = -1.0 / c;
        const double tMax = std::pow (0.03125, c);
        coefficient[0] = 1.0;
        double power = 1.0;
        for (int n = 1; n < maxTerms; ++n)
        {
            coefficient[n] = coefficient[n - 1] * (a - (n - 1)) / n;
            power *= tMax;
            terms = n + 1;
            if (std::abs (coefficient[n]) * power < 1.0e-18)
                break;
        }
    }

    double operator() (double v, double c) const noexcept
    {
        if (v == 0.0)
            return 0.0;
        const double t = std::exp (c * std::log (std::abs (v)));
        double sum = coefficient[terms - 1];
        for (int n = terms - 2; n >= 0; --n)
            sum = sum * t + coefficient[n];
        return v * sum;
    }
};

const TinyClipSeries& tinySeries (int model) noexcept
{
    static const std::array<TinyClipSeries, numSaturationModels> series {
        TinyClipSeries (models[0].clipOrder), TinyClipSeries (models[1].clipOrder), TinyClipSeries (models[2].clipOrder),
        TinyClipSeries (models[3].clipOrder), TinyClipSeries (models[4].clipOrder), TinyClipSeries (models[5].clipOrder),
        TinyClipSeries (models[6].clipOrder), TinyClipSeries (models[7].clipOrder), TinyClipSeries (models[8].clipOrder),
        TinyClipSeries (models[9].clipOrder) };
    return series[(size_t) std::clamp (model, 0, numSaturationModels - 1)];
}


double clipSlopeDirect (double v, double c) noexcept
{
    return std::pow (1.0 + std::pow (std::abs (v), c), -1.0 / c - 1.0);
}

struct SoftClipTables
{
    std::vector<double> data;   // per model: values then slopes

    SoftClipTables() : data ((size_t) numSaturationModels * 2 * softClipCurveCount)
    {
        for (int m = 0; m < numSaturationModels; ++m)
        {
            const double c = models[m].clipOrder;
            double* values = data.data() + (size_t) m * 2 * softClipCurveCount;
            double* slopes = values + softClipCurveCount;
            for (int j = 0; j < softClipCurveCount; ++j)
            {
                const double x = j / 128.0 - 64.0;
                values[j] = clipDirect (x, c);
                slopes[j] = clipSlopeDirect (x, c);
            }
        }
    }
};

struct TanhTable
{
    std::vector<double> data;

    TanhTable() : data ((size_t) 2 * tanhCurveCount)
    {
        for (int j = 0; j < tanhCurveCount; ++j)
        {
            const double t = std::tanh (j / 64.0 - 20.0);
            data[(size_t) j] = t;
            data[(size_t) (tanhCurveCount + j)] = 1.0 - t * t;
        }
    }
};

/** The model-independent first-order section of an analog (s + p ge) / (s + p) shelf,
    bilinear without prewarping. */
BiquadCoeffs emphasisShelf (double hz, double gainDb, double fs) noexcept
{
    const double K = 2.0 * fs;
    const double p = 2.0 * pi * hz;
    const double ge = std::pow (10.0, gainDb / 20.0);
    return { (p * ge + K) / (p + K), (p * ge - K) / (p + K), 0.0, (p - K) / (p + K), 0.0 };
}

BiquadCoeffs colourPeakDesign (double hz, double db, double q, double fs) noexcept
{
    const double w = 2.0 * pi * clampDesignFrequency (hz, fs) / fs;
    const double A = std::pow (10.0, db / 40.0);
    const double alpha = std::sin (w) / (2.0 * q);
    const double a0 = 1.0 + alpha / A;
    const double b1 = -2.0 * std::cos (w) / a0;
    return { (1.0 + alpha * A) / a0, b1, (1.0 - alpha * A) / a0, b1, (1.0 - alpha / A) / a0 };
}

BiquadCoeffs colourShelfDesign (double hz, double db, double fs) noexcept
{
    const double w = 2.0 * pi * clampDesignFrequency (hz, fs) / fs;
    const double A = std::pow (10.0, db / 40.0);
    const double cw = std::cos (w);
    const double alpha = std::sin (w) / 1.4142;
    const double beta = 2.0 * std::sqrt (A) * alpha;
    const double a0 = (A + 1.0) - (A - 1.0) * cw + beta;
    return { A * ((A + 1.0) + (A - 1.0) * cw + beta) / a0, -2.0 * A * ((A - 1.0) + (A + 1.0) * cw) / a0,
             A * ((A + 1.0) + (A - 1.0) * cw - beta) / a0, 2.0 * ((A - 1.0) - (A + 1.0) * cw) / a0,
             ((A + 1.0) - (A - 1.0) * cw - beta) / a0 };
}

inline void flushChannel (SaturationBand::Channel& ch) noexcept
{
    for (Biquad* b :
         { &ch.regionFilter,    &ch.emphasis,      &ch.deEmphasis,          &ch.outputLowPass,       &ch.harmonicLowPass,
           &ch.residualDcBlock, &ch.evenDcBlock,   &ch.shapedUp[0],         &ch.shapedUp[1],         &ch.shapedDown[0],
           &ch.shapedDown[1],   &ch.linearDown[0], &ch.linearDown[1],       &ch.plainUp[0],          &ch.plainUp[1],
           &ch.evenDown[0],     &ch.evenDown[1],   &ch.colourHighPass,      &ch.colourPeak,          &ch.colourShelf,
           &ch.plainDown[0],    &ch.plainDown[1],  &ch.compressedColour[0], &ch.compressedColour[1], &ch.compressedColour[2] })
        b->flushTiny();
    if (ch.linearPower < 1.0e-30)
        ch.linearCross = ch.linearPower = 0.0;
}

/** The memories a section holds after a long stretch of the constant input x. */
inline void settleAt (Biquad& b, double x) noexcept
{
    const auto& c = b.c;
    const double den = 1.0 + c.a1 + c.a2;
    const double y = std::abs (den) > 1.0e-12 ? (c.b0 + c.b1 + c.b2) / den * x : 0.0;
    b.s2 = c.b2 * x - c.a2 * y;
    b.s1 = c.b1 * x - c.a1 * y + b.s2;
}

/** A region sample as the history keeps it: anything non-finite or beyond any signal the
    band can carry is kept as silence. */
inline float historyValue (double v) noexcept
{
    return std::abs (v) < 1.0e30 ? (float) v : 0.0f;
}

/** Non-finite controls count as neutral: no drive offset beyond the model's, unity output,
    and a dry mix. */
SaturationBandParams neutralControls (SaturationBandParams p) noexcept
{
    if (! std::isfinite (p.driveDb))
        p.driveDb = 0.0f;
    if (! std::isfinite (p.outputDb))
        p.outputDb = 0.0f;
    if (! std::isfinite (p.mix))
        p.mix = 0.0f;
    return p;
}

/** A section fed zero: the zero-stuffed phases of the upsamplers only ring out. */
inline double processZero (Biquad& b) noexcept
{
    const double y = b.s1;
    b.s1 = b.s2 - b.c.a1 * y;
    b.s2 = -b.c.a2 * y;
    return y;
}

#if TAVI_SATURATION_SSE2
/** One section of both channels in the two lanes of a register pair (lane 0 left, lane 1
    right): the coefficients are shared, the memories are each channel's own. The
    arithmetic is the scalar section's, operation for operation, so both paths give the
    same samples. */
struct PairSection
{
    __m128d b0, b1, b2, a1, a2, s1, s2;

    void load (const Biquad& l, const Biquad& r) noexcept
    {
        b0 = _mm_set1_pd (l.c.b0); b1 = _mm_set1_pd (l.c.b1); b2 = _mm_set1_pd (l.c.b2);
        a1 = _mm_set1_pd (l.c.a1); a2 = _mm_set1_pd (l.c.a2);
        s1 = _mm_set_pd (r.s1, l.s1);
        s2 = _mm_set_pd (r.s2, l.s2);
    }
    void store (Biquad& l, Biquad& r) const noexcept
    {
        _mm_storel_pd (&l.s1, s1); _mm_storeh_pd (&r.s1, s1);
        _mm_storel_pd (&l.s2, s2); _mm_storeh_pd (&r.s2, s2);
    }
    __m128d run (__m128d x) noexcept
    {
        const __m128d y = _mm_add_pd (_mm_mul_pd (b0, x), s1);
        s1 = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (b1, x), _mm_mul_pd (a1, y)), s2);
        s2 = _mm_sub_pd (_mm_mul_pd (b2, x), _mm_mul_pd (a2, y));
        return y;
    }
    /** Fed zero: the scalar section computes 0 * b + s exactly as this does for finite
        memories. */
    __m128d runZero() noexcept
    {
        const __m128d y = s1;
        s1 = _mm_sub_pd (s2, _mm_mul_pd (a1, y));
        s2 = _mm_sub_pd (_mm_setzero_pd(), _mm_mul_pd (a2, y));
        return y;
    }
};

/** The sections of a channel pair, in the order of the channel record. */
constexpr int pairSectionCount = 25;

inline Biquad* sectionOf (SaturationBand::Channel& ch, int index) noexcept
{
    Biquad* list[pairSectionCount] {
        &ch.regionFilter,    &ch.emphasis,      &ch.deEmphasis,          &ch.outputLowPass,       &ch.harmonicLowPass,
        &ch.residualDcBlock, &ch.evenDcBlock,   &ch.shapedUp[0],         &ch.shapedUp[1],         &ch.shapedDown[0],
        &ch.shapedDown[1],   &ch.linearDown[0], &ch.linearDown[1],       &ch.plainUp[0],          &ch.plainUp[1],
        &ch.evenDown[0],     &ch.evenDown[1],   &ch.colourHighPass,      &ch.colourPeak,          &ch.colourShelf,
        &ch.plainDown[0],    &ch.plainDown[1],  &ch.compressedColour[0], &ch.compressedColour[1], &ch.compressedColour[2]
    };
    return list[index];
}
#endif
} // namespace

const SaturationModel& saturationModel (int model) noexcept
{
    return models[clampModel (model)];
}

const double* softClipCurve (int model) noexcept
{
    static const SoftClipTables tables;
    return tables.data.data() + (size_t) clampModel (model) * 2 * softClipCurveCount;
}

double saturationShareAlong (double from, double to, double t) noexcept
{
    if (t >= 1.0)
        return to;
    if (t <= 0.0 || to >= from)
        return from + (to - from) * std::max (t, 0.0);
    const double end = std::max (to, fallingShareFloor * from);
    return end > 0.0 ? from * std::pow (end / from, t) : from + (to - from) * t;
}

const double* tanhCurve() noexcept
{
    static const TanhTable table;
    return table.data.data();
}

double saturationClip (int model, double v) noexcept
{
    const int m = clampModel (model);
    const double c = models[m].clipOrder;
    const double* values = softClipCurve (m);
    const double av = std::abs (v);
    const auto& tiny = tinySeries (m);
    if (av > 0.03125 && av < 63.9921875)
        return hermiteLookup (values, values + softClipCurveCount, v, 64.0, 1.0 / 128.0, softClipCurveCount);
    return av <= 0.03125 ? tiny (v, c) : clipDirect (v, c);
}

void SaturationBand::Channel::clearStates() noexcept
{
    for (Biquad* b : { &regionFilter,    &emphasis,      &deEmphasis,          &outputLowPass,       &harmonicLowPass,
                       &residualDcBlock, &evenDcBlock,   &shapedUp[0],         &shapedUp[1],         &shapedDown[0],
                       &shapedDown[1],   &linearDown[0], &linearDown[1],       &plainUp[0],          &plainUp[1],
                       &evenDown[0],     &evenDown[1],   &colourHighPass,      &colourPeak,          &colourShelf,
                       &plainDown[0],    &plainDown[1],  &compressedColour[0], &compressedColour[1], &compressedColour[2] })
        b->clearState();
    linearCross = linearPower = 0.0;
}

void SaturationBand::reset() noexcept
{
    for (auto& ch : channels)
        ch.clearStates();
    historyWrite = 0;
    historyFill = 0;
    historyChannels = 0;
    settlePending = false;
    lastWet[0] = lastWet[1] = 0.0;
    declickOffset[0] = declickOffset[1] = 0.0;
    declickDone = declickLength();
}

void SaturationBand::prepare (int newModel, double newSampleRate, int newRegion, double frequency, double q) noexcept
{
    // Unusable values keep the last good ones, so nothing non-finite reaches a design.
    if (! (std::isfinite (newSampleRate) && newSampleRate > 0.0))
        newSampleRate = sampleRate > 0.0 ? sampleRate : 48000.0;
    if (! (std::isfinite (frequency) && frequency > 0.0))
        frequency = bandFrequency > 0.0 ? bandFrequency : 1000.0;
    if (! (std::isfinite (q) && q > 0.0))
        q = bandQ > 0.0 ? bandQ : 0.7071;

    const int m = clampModel (newModel);
    if (m == model && newSampleRate == sampleRate)
    {
        if (newRegion == region && std::abs (frequency - bandFrequency) <= 0.001 * bandFrequency
            && std::abs (q - bandQ) <= 0.001 * bandQ)
            return;
    }
    else
    {
        // Another model at the same rate takes over the running signal: restarted from rest
        // its sections stepped the band's output, and the band saturations after it made
        // that step many times louder than either model's steady sound.
        const bool takeOver = model >= 0 && newSampleRate == sampleRate;
        model = m;
        sampleRate = newSampleRate;
        designModel();
        if (takeOver)
            settlePending = true;
        else
            reset();
    }

    bandFrequency = frequency;
    bandQ = q;
    const int oldRegion = region;
    const BiquadCoeffs old = channels[0].regionFilter.c;
    region = newRegion;
    designRegion();
    // A move whose poles do not follow on from the old ones (a large jump of the band's
    // frequency, which its glide makes in two or three blocks) starts the region filter
    // afresh: its old memories fed to the new poles rang far above the signal, and the
    // clipper made that ringing its distortion.
    const BiquadCoeffs& now = channels[0].regionFilter.c;
    constexpr double largestPoleStep = 0.1;
    // The signal the band remembers was another region's then: a model change in the same
    // call starts from rest with the region filter.
    if (oldRegion != region || std::abs (now.a1 - old.a1) > largestPoleStep || std::abs (now.a2 - old.a2) > largestPoleStep)
    {
        for (auto& ch : channels)
            ch.regionFilter.clearState();
        historyFill = 0;
    }
}

void SaturationBand::designModel() noexcept
{
    const auto& row = models[model];
    const double fs = sampleRate;
    const double K = 2.0 * fs;

    const auto emphasis = emphasisShelf (row.emphasisHz, row.emphasisGainDb, fs);
    const BiquadCoeffs deEmphasis { 1.0 / emphasis.b0, emphasis.a1 / emphasis.b0, 0.0, emphasis.b1 / emphasis.b0, 0.0 };

    BiquadCoeffs lowPass;
    if (row.lowPassHz < saturationNoLowPassHz)
    {
        const double p7 = 2.0 * pi * row.lowPassHz;
        lowPass = { p7 / (p7 + K), p7 / (p7 + K), 0.0, (p7 - K) / (p7 + K), 0.0 };
    }

    const auto dcBlock = designHighPassBiquad (5.0, 0.7071, fs).c;
    const double fc = std::min (21000.0, 0.45 * fs);
    const auto aaFirst = designLowPassBiquad (fc, 0.5411961, 4.0 * fs).c;
    const auto aaSecond = designLowPassBiquad (fc, 1.30656296, 4.0 * fs).c;
    const auto colourHighPass = designHighPassBiquad (row.colourHighPassHz, row.colourHighPassQ, fs).c;
    const auto colourPeak = colourPeakDesign (row.colourPeakHz, row.colourPeakDb, row.colourPeakQ, fs);
    const auto colourShelf = colourShelfDesign (row.colourShelfHz, row.colourShelfDb, fs);

    for (auto& ch : channels)
    {
        ch.emphasis.c = emphasis;
        ch.deEmphasis.c = deEmphasis;
        ch.outputLowPass.c = ch.harmonicLowPass.c = lowPass;
        ch.residualDcBlock.c = ch.evenDcBlock.c = dcBlock;
        for (Biquad* pair : { ch.shapedUp, ch.shapedDown, ch.linearDown, ch.plainUp, ch.evenDown, ch.plainDown })
        {
            pair[0].c = aaFirst;
            pair[1].c = aaSecond;
        }
        ch.colourHighPass.c = colourHighPass;
        ch.colourPeak.c = colourPeak;
        ch.colourShelf.c = colourShelf;
        ch.compressedColour[0].c = colourHighPass;
        ch.compressedColour[1].c = colourPeak;
        ch.compressedColour[2].c = colourShelf;
    }
}

void SaturationBand::designRegion() noexcept
{
    BiquadCoeffs c;
    if (region == 1)
        c = designUnityBandPass (bandFrequency, std::max (bandQ, 0.3), sampleRate);
    else if (region == 2)
        c = designLowPassBiquad (bandFrequency, 0.7071, sampleRate).c;
    else if (region == 3)
        c = designHighPassBiquad (bandFrequency, 0.7071, sampleRate).c;
    for (auto& ch : channels)
        ch.regionFilter.c = c;
}

void SaturationBand::process (float* const* io, int numChannels, int numSamples, const SaturationBandParams& previous,
                              const SaturationBandParams& current, float* const* harmonicOut, double* energy) noexcept
{
    if (model < 0 || numSamples <= 0 || io == nullptr)
        return;
    const int chans = std::min (numChannels, 2);
    if (settlePending)
    {
        // A change as the band's sound stops (its input tenfold below what it remembers)
        // has nothing to carry on: replayed, the loud past would ring out into the quiet.
        settlePending = false;
        float now = 0.0f, before = 0.0f;
        for (int c = 0; c < chans; ++c)
        {
            for (int i = 0; i < numSamples; ++i)
                now = std::max (now, std::abs (io[c][i]));
            for (int i = 0; i < std::min (historyFill, historyLength); ++i)
                before = std::max (before, std::abs (history[c][i]));
        }
        if (now < 0.1f * before)
            reset();
        else
            settleOnHistory (neutralControls (previous));
    }
    run (io, numChannels, numSamples, previous, current, harmonicOut, energy, false);

    // The new model's sound differs from the old one's at the change; the difference at
    // the boundary glides out over a few milliseconds rather than step, since any step the
    // band makes the hot saturations after it pass on many times louder.
    const int length = declickLength();
    if (declickDone == 0)
        // The glide adds at most three times the band's new sound: where the program has all
        // but stopped there is little to bridge, and the old model's last level glided out
        // into the quiet would be heard.
        for (int c = 0; c < chans; ++c)
        {
            float peak = 0.0f;
            for (int i = 0; i < numSamples; ++i)
                peak = std::max (peak, std::abs (io[c][i]));
            const double bound = 3.0 * peak;
            declickOffset[c] = std::clamp (declickOffset[c], -bound, bound);
        }
    if (declickDone < length)
    {
        const int count = std::min (numSamples, length - declickDone);
        for (int c = 0; c < chans; ++c)
            for (int i = 0; i < count; ++i)
                io[c][i] += (float) (declickOffset[c] * declickWeight (declickDone + i, length));
        declickDone += count;
    }
}

int SaturationBand::declickLength() const noexcept
{
    return std::max (1, (int) std::lround (declickSeconds * sampleRate));
}

double SaturationBand::declickWeight (int done, int length) noexcept
{
    return 0.5 * (1.0 + std::cos (pi * done / length));
}

void SaturationBand::settleOnHistory (const SaturationBandParams& at) noexcept
{
    const int n = std::min (historyFill, historyLength);
    const int chans = std::min (historyChannels, 2);
    if (n == 0 || chans == 0)
    {
        for (auto& ch : channels)
        {
            const Biquad kept = ch.regionFilter;
            ch.clearStates();
            ch.regionFilter = kept;
        }
        declickDone = declickLength();
        return;
    }
    double offset[2] {};
    const int length = declickLength();
    for (int c = 0; c < chans; ++c)
        offset[c] = (declickDone < length ? declickOffset[c] * declickWeight (declickDone, length) : 0.0)
                    + saturationWetShare (at) * lastWet[c];
    constexpr int wrap = historyLength - 1;
    const int oldest = (historyWrite - n) & wrap;
    double mean[2] {};
    for (int c = 0; c < chans; ++c)
    {
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += (double) history[c][(oldest + i) & wrap];
        mean[c] = sum / n;
    }

    // One replay of the remembered signal through the new model from the given linear
    // gain memories. The region filter does not depend on the model and carries on. The
    // slowest sections on the signal's side of the clipper, the emphasis shelf and the
    // colour high-pass (and its copy on the compressed part), start from the mean level as
    // after a long steady stretch; the rest follow within the replay. The DC blocks after
    // the clipper start from rest with the rest of the replay: they forget over some 30 ms,
    // longer than the history, and started from a level measured on it they held a low
    // tone's share as DC and rang it out once the program went quiet.
    SaturationBandParams p = at;
    p.mix = 0.0f;   // the replay leaves the remembered signal as it is
    p.wetShare = p.dryShare = -1.0f;
    auto replayFrom = [&] (const double* cross, const double* power, bool quick)
    {
        for (int c = 0; c < 2; ++c)
        {
            auto& ch = channels[c];
            const Biquad kept = ch.regionFilter;
            ch.clearStates();
            ch.regionFilter = kept;
            ch.linearCross = cross[c];
            ch.linearPower = power[c];
        }
        for (int c = 0; c < chans; ++c)
        {
            auto& ch = channels[c];
            settleAt (ch.emphasis, mean[c]);
            settleAt (ch.colourHighPass, mean[c]);
            const double gainLess = ch.linearPower > 0.0 ? ch.linearCross / ch.linearPower - 1.0 : 0.0;
            settleAt (ch.compressedColour[0], gainLess * mean[c]);
        }
        quickGain = quick;
        int start = oldest, count = n;
        while (count > 0)
        {
            const int len = std::min (count, historyLength - start);
            float* io[2] { history[0] + start, history[1] + start };
            run (io, chans, len, p, p, nullptr, nullptr, true);
            start = (start + len) & wrap;
            count -= len;
        }
        quickGain = false;
    };

    // The linear gain remembers longer than the history: a first, quick replay from the
    // old model's gain finds the new model's, and the replay at the gain's own pace then
    // starts from there, so that the band leaves it as one that ran the new model all
    // along would be.
    double cross[2] { channels[0].linearCross, channels[1].linearCross };
    double power[2] { channels[0].linearPower, channels[1].linearPower };
    replayFrom (cross, power, true);
    for (int c = 0; c < 2; ++c)
    {
        cross[c] = channels[c].linearCross;
        power[c] = channels[c].linearPower;
    }
    replayFrom (cross, power, false);

    // The replay's last sample is the one the old model gave last: the two models' wet
    // signals there differ by what the output would step.
    for (int c = 0; c < chans; ++c)
    {
        const double step = offset[c] - saturationWetShare (at) * lastWet[c];
        declickOffset[c] = std::abs (step) < 1.0e30 ? step : 0.0;
    }
    declickDone = 0;
}

void SaturationBand::run (float* const* io, int numChannels, int numSamples, const SaturationBandParams& previousIn,
                          const SaturationBandParams& currentIn, float* const* harmonicOut, double* energy, bool replay) noexcept
{
    const int chans = std::min (numChannels, 2);
    const auto previous = neutralControls (previousIn);
    const auto current = neutralControls (currentIn);

    const auto& row = models[model];
    const double order = row.clipOrder;
    const double bias = row.bias;
    // The clipper's value at the bias point as the band evaluates every other point, so
    // that silence gives exactly zero.
    const double scB = saturationClip (model, bias);
    const double invSlopeB = 1.0 / clipSlopeDirect (bias, order);
    const double* clipValues = softClipCurve (model);
    const auto& tiny = tinySeries (model);
    const double* clipSlopes = clipValues + softClipCurveCount;
    const double* tanhValues = tanhCurve();
    const double* tanhSlopes = tanhValues + tanhCurveCount;

    const int n1 = numSamples > 1 ? numSamples - 1 : 1;
    const double driveDelta = (double) current.driveDb - (double) previous.driveDb;
    const double g0 = std::pow (10.0, ((double) previous.driveDb + row.driveOffsetDb) / 20.0);
    const double gStep = std::pow (10.0, (driveDelta / 20.0) / n1);
    const double k0 = std::pow (10.0, (row.makeupPerDriveDb * previous.driveDb + previous.outputDb + row.makeupOffsetDb) / 20.0);
    const double kStep = std::pow (10.0, ((((double) current.outputDb - previous.outputDb) + driveDelta * row.makeupPerDriveDb)
                                          / 20.0) / n1);
    double g = numSamples > 1 ? g0 : g0 * gStep;
    double k = numSamples > 1 ? k0 : k0 * kStep;
    double invG = 1.0 / g;
    const double invGStep = 1.0 / gStep;
    const double mixStart = previous.mix;
    const double mixDelta = (double) current.mix - previous.mix;
    const double mixScale = numSamples > 1 ? 1.0 / (numSamples - 1) : 0.0;
    // While the mix glides the shares go their own ways (SaturationBandParams::wetShare):
    // the falling one in equal decibel steps, the rising one linearly.
    const bool shared = previous.mix != current.mix || previous.wetShare >= 0.0f || current.wetShare >= 0.0f;
    struct ShareRun
    {
        double value, from, to, step, ratio;
        bool geometric;
        ShareRun (double a, double b, int n) noexcept
            : value (a),
              from (a),
              to (b),
              step (0.0),
              ratio (1.0),
              geometric (false)
        {
            const double end = std::max (b, fallingShareFloor * a);
            geometric = b < a && end > 0.0 && n > 1;
            if (geometric)
                ratio = std::pow (end / a, 1.0 / (n - 1));
            else
                step = n > 1 ? (b - a) / (n - 1) : 0.0;
            if (n <= 1)
                value = b;
        }
        /** The share at sample i (called for i = 0, 1, .. in turn). */
        double at (int i, int n) noexcept
        {
            if (i > 0)
                value = geometric ? value * ratio : from + step * i;
            return i == n - 1 ? to : value;
        }
    };
    ShareRun wetRun (saturationWetShare (previous), saturationWetShare (current), numSamples);
    ShareRun dryRun (saturationDryShare (previous), saturationDryShare (current), numSamples);
    const double evenAmount = row.evenAmount;
    // A quick replay after a model change follows the linear gain four times faster.
    const double gainFollow = 1.0 - std::exp (-2.0 * pi * (quickGain ? 4.0 : 1.0) * linearGainHz / sampleRate);
    // Below the clipper's series range (|g u| of 1/32) its gain is one: a floor on the
    // power there (four phases of it) brings the gain back to one as the signal falls
    // quiet.
    const double seriesPower = 4.0 / 1024.0;
    const bool colour = row.colourEq != 0;
    float* harmonic[2] { nullptr, nullptr };
    for (int c = 0; c < chans && harmonicOut != nullptr; ++c)
        harmonic[c] = harmonicOut[c];
    const bool regionOn = region != 0 && ! replay;
    const bool keepHistory = ! replay;
    constexpr int wrap = historyLength - 1;
    int write = historyWrite;
    double energyD = 0.0, energyX = 0.0;

    // The clipper normalised to zero output and unit slope at the bias point, so that
    // only its distortion differs from its input.
    auto clipper = [&] (double u) noexcept
    {
        const double v = g * u + bias;
        const double av = std::abs (v);
        const double s = (av > 0.03125 && av < 63.9921875)
                           ? hermiteLookup (clipValues, clipSlopes, v, 64.0, 1.0 / 128.0, softClipCurveCount)
                           : (av <= 0.03125 ? tiny (v, order) : clipDirect (v, order));
        return (s - scB) * invSlopeB * invG;
    };
    auto evenPart = [&] (double w) noexcept
    {
        const double gw = g * w;
        const double t = std::abs (gw) < 19.984375
                           ? hermiteLookup (tanhValues, tanhSlopes, gw, 20.0, 1.0 / 64.0, tanhCurveCount)
                           : std::tanh (gw);
        return evenAmount * t * t * invG;
    };

#if TAVI_SATURATION_SSE2
    if (chans == 2)
    {
        PairSection f[pairSectionCount];
        auto loadAll = [&]
        {
            for (int j = 0; j < pairSectionCount; ++j)
                f[j].load (*sectionOf (channels[0], j), *sectionOf (channels[1], j));
        };
        auto storeAll = [&]
        {
            for (int j = 0; j < pairSectionCount; ++j)
                f[j].store (*sectionOf (channels[0], j), *sectionOf (channels[1], j));
        };
        __m128d crossV, powerV;
        auto loadGains = [&]
        {
            crossV = _mm_set_pd (channels[1].linearCross, channels[0].linearCross);
            powerV = _mm_set_pd (channels[1].linearPower, channels[0].linearPower);
        };
        auto storeGains = [&]
        {
            _mm_storel_pd (&channels[0].linearCross, crossV);
            _mm_storeh_pd (&channels[1].linearCross, crossV);
            _mm_storel_pd (&channels[0].linearPower, powerV);
            _mm_storeh_pd (&channels[1].linearPower, powerV);
        };
        loadAll();
        loadGains();
        auto& regionF = f[0]; auto& emphasisF = f[1]; auto& deEmphasisF = f[2]; auto& outputLp = f[3];
        auto& harmonicLp = f[4]; auto& residualDc = f[5]; auto& evenDc = f[6];
        auto& su0 = f[7]; auto& su1 = f[8]; auto& sd0 = f[9]; auto& sd1 = f[10]; auto& ld0 = f[11]; auto& ld1 = f[12];
        auto& pu0 = f[13]; auto& pu1 = f[14]; auto& ed0 = f[15]; auto& ed1 = f[16];
        auto& colourHp = f[17]; auto& colourPk = f[18]; auto& colourSh = f[19];
        auto& pd0 = f[20];
        auto& pd1 = f[21];
        auto& cc0 = f[22];
        auto& cc1 = f[23];
        auto& cc2 = f[24];

        const bool anyHarmonic = harmonicOut != nullptr || replay;
        const __m128d four = _mm_set1_pd (4.0), biasV = _mm_set1_pd (bias), scBV = _mm_set1_pd (scB);
        const __m128d invSlopeV = _mm_set1_pd (invSlopeB), evenV = _mm_set1_pd (evenAmount);
        const __m128d followV = _mm_set1_pd (gainFollow), one = _mm_set1_pd (1.0);
        __m128d energyDV = _mm_setzero_pd(), energyXV = _mm_setzero_pd();
        __m128d wetV = _mm_set_pd (lastWet[1], lastWet[0]);
        alignas (16) double lanes[2];

        auto clipPair = [&] (__m128d u, __m128d gv, __m128d invGV) noexcept
        {
            _mm_store_pd (lanes, _mm_add_pd (_mm_mul_pd (gv, u), biasV));
            for (double& v : lanes)
            {
                const double av = std::abs (v);
                v = (av > 0.03125 && av < 63.9921875)
                      ? hermiteLookup (clipValues, clipSlopes, v, 64.0, 1.0 / 128.0, softClipCurveCount)
                      : (av <= 0.03125 ? tiny (v, order) : clipDirect (v, order));
            }
            return _mm_mul_pd (_mm_mul_pd (_mm_sub_pd (_mm_load_pd (lanes), scBV), invSlopeV), invGV);
        };
        auto evenPair = [&] (__m128d w, __m128d gv, __m128d invGV) noexcept
        {
            _mm_store_pd (lanes, _mm_mul_pd (gv, w));
            for (double& gw : lanes)
                gw = std::abs (gw) < 19.984375
                       ? hermiteLookup (tanhValues, tanhSlopes, gw, 20.0, 1.0 / 64.0, tanhCurveCount)
                       : std::tanh (gw);
            const __m128d t = _mm_load_pd (lanes);
            return _mm_mul_pd (_mm_mul_pd (_mm_mul_pd (evenV, t), t), invGV);
        };

        for (int i = 0; i < numSamples; ++i)
        {
            const double wetShare = shared ? wetRun.at (i, numSamples) : 0.0, dryShare = shared ? dryRun.at (i, numSamples) : 0.0;
            const double mix = shared ? wetShare : (numSamples > 1 ? mixStart + mixDelta * (i * mixScale) : (double) current.mix);
            const __m128d mixV = _mm_set1_pd (mix), gv = _mm_set1_pd (g), invGV = _mm_set1_pd (invG), kv = _mm_set1_pd (k);
            const __m128d x = _mm_set_pd ((double) io[1][i], (double) io[0][i]);
            const __m128d xr = regionOn ? regionF.run (x) : x;
            if (keepHistory)
            {
                alignas (16) double kept[2];
                _mm_store_pd (kept, xr);
                history[0][write] = historyValue (kept[0]);
                history[1][write] = historyValue (kept[1]);
                write = (write + 1) & wrap;
            }
            const __m128d e = emphasisF.run (xr);

            __m128d u = su1.run (su0.run (_mm_mul_pd (four, e)));
            __m128d clipped = clipPair (u, gv, invGV);
            __m128d cross = _mm_mul_pd (clipped, u), power = _mm_mul_pd (u, u);
            const __m128d A = sd1.run (sd0.run (clipped));
            const __m128d U = ld1.run (ld0.run (u));
            __m128d w = pu1.run (pu0.run (_mm_mul_pd (four, xr)));
            const __m128d linear = pd1.run (pd0.run (w));
            const __m128d Q = ed1.run (ed0.run (evenPair (w, gv, invGV)));
            for (int phase = 1; phase < 4; ++phase)
            {
                u = su1.run (su0.runZero());
                clipped = clipPair (u, gv, invGV);
                cross = _mm_add_pd (cross, _mm_mul_pd (clipped, u));
                power = _mm_add_pd (power, _mm_mul_pd (u, u));
                sd1.run (sd0.run (clipped));
                ld1.run (ld0.run (u));
                w = pu1.run (pu0.runZero());
                pd1.run (pd0.run (w));
                ed1.run (ed0.run (evenPair (w, gv, invGV)));
            }

            crossV = _mm_add_pd (crossV, _mm_mul_pd (followV, _mm_sub_pd (cross, crossV)));
            powerV = _mm_add_pd (powerV, _mm_mul_pd (followV, _mm_sub_pd (power, powerV)));
            const __m128d floorV = _mm_set1_pd (seriesPower * invG * invG);
            const __m128d gainLess = _mm_sub_pd (_mm_div_pd (_mm_add_pd (crossV, floorV), _mm_add_pd (powerV, floorV)), one);
            const __m128d r = residualDc.run (_mm_sub_pd (deEmphasisF.run (_mm_sub_pd (A, U)), _mm_mul_pd (gainLess, linear)));
            const __m128d distortion = _mm_add_pd (evenDc.run (Q), r);
            const __m128d D = _mm_add_pd (_mm_mul_pd (gainLess, xr), distortion);
            __m128d y, h = _mm_setzero_pd();
            if (colour)
            {
                const __m128d coloured = colourSh.run (colourPk.run (colourHp.run (xr)));
                h = _mm_add_pd (cc2.run (cc1.run (cc0.run (_mm_mul_pd (gainLess, xr)))), outputLp.run (distortion));
                y = _mm_add_pd (coloured, h);
            }
            else
            {
                y = outputLp.run (_mm_add_pd (xr, D));
                if (anyHarmonic)
                    h = harmonicLp.run (D);
            }

            const __m128d mD = _mm_mul_pd (mixV, D);
            energyDV = _mm_add_pd (energyDV, _mm_mul_pd (mD, mD));
            energyXV = _mm_add_pd (energyXV, _mm_mul_pd (xr, xr));

            alignas (16) double out[2], harm[2];
            wetV = _mm_mul_pd (y, kv);
            if (shared)
                _mm_store_pd (
                    out, _mm_add_pd (_mm_add_pd (x, _mm_mul_pd (mixV, wetV)), _mm_mul_pd (_mm_set1_pd (dryShare - 1.0), xr)));
            else
                _mm_store_pd (out, _mm_add_pd (x, _mm_mul_pd (mixV, _mm_sub_pd (wetV, xr))));
            _mm_store_pd (harm, _mm_mul_pd (_mm_mul_pd (h, mixV), kv));
            for (int ch = 0; ch < 2; ++ch)
            {
                if (std::isfinite (out[ch]))
                {
                    io[ch][i] = (float) out[ch];
                    if (harmonic[ch] != nullptr)
                        harmonic[ch][i] += (float) harm[ch];
                }
                else
                {
                    // A non-finite sample silences this channel's memories at once.
                    io[ch][i] = 0.0f;
                    storeAll();
                    storeGains();
                    channels[ch].clearStates();
                    loadAll();
                    loadGains();
                }
            }

            g *= gStep;
            invG *= invGStep;
            k *= kStep;
        }
        storeAll();
        storeGains();

        alignas (16) double ed[2], ex[2];
        _mm_store_pd (ed, energyDV);
        _mm_store_pd (ex, energyXV);
        energyD = ed[0] + ed[1];
        energyX = ex[0] + ex[1];
        alignas (16) double wetEnd[2];
        _mm_store_pd (wetEnd, wetV);
        lastWet[0] = wetEnd[0];
        lastWet[1] = wetEnd[1];
    }
    else
#endif
    for (int i = 0; i < numSamples; ++i)
    {
        const double wetShare = shared ? wetRun.at (i, numSamples) : 0.0, dryShare = shared ? dryRun.at (i, numSamples) : 0.0;
        const double mix = shared ? wetShare : (numSamples > 1 ? mixStart + mixDelta * (i * mixScale) : (double) current.mix);
        // One channel, or two where register pairs are not available.
        for (int c = 0; c < chans; ++c)
        {
            auto& ch = channels[c];
            float* samples = io[c];
            const double x = samples[i];
            const double xr = regionOn ? ch.regionFilter.process (x) : x;
            if (keepHistory)
                history[c][write] = historyValue (xr);
            const double e = ch.emphasis.process (xr);

            // Phase 0 carries the zero-stuffed input (times 4 for the lost gain) and gives the
            // decimated outputs; phases 1 to 3 only advance the filters.
            double u = ch.shapedUp[1].process (ch.shapedUp[0].process (4.0 * e));
            double clipped = clipper (u);
            double cross = clipped * u, power = u * u;
            const double A = ch.shapedDown[1].process (ch.shapedDown[0].process (clipped));
            const double U = ch.linearDown[1].process (ch.linearDown[0].process (u));
            double w = ch.plainUp[1].process (ch.plainUp[0].process (4.0 * xr));
            const double linear = ch.plainDown[1].process (ch.plainDown[0].process (w));
            const double Q = ch.evenDown[1].process (ch.evenDown[0].process (evenPart (w)));
            for (int phase = 1; phase < 4; ++phase)
            {
                u = ch.shapedUp[1].process (processZero (ch.shapedUp[0]));
                clipped = clipper (u);
                cross += clipped * u;
                power += u * u;
                ch.shapedDown[1].process (ch.shapedDown[0].process (clipped));
                ch.linearDown[1].process (ch.linearDown[0].process (u));
                w = ch.plainUp[1].process (processZero (ch.plainUp[0]));
                ch.plainDown[1].process (ch.plainDown[0].process (w));
                ch.evenDown[1].process (ch.evenDown[0].process (evenPart (w)));
            }

            // The path's output less its own linear response times the clipper's linear
            // gain is the distortion; the linear part goes back undelayed, as the region
            // signal times that gain. While the clipper is linear the gain is one and the
            // residual is the path's output less its linear response.
            ch.linearCross += gainFollow * (cross - ch.linearCross);
            ch.linearPower += gainFollow * (power - ch.linearPower);
            const double floorPower = seriesPower * invG * invG;
            const double gainLess = (ch.linearCross + floorPower) / (ch.linearPower + floorPower) - 1.0;
            const double r = ch.residualDcBlock.process (ch.deEmphasis.process (A - U) - gainLess * linear);
            const double distortion = ch.evenDcBlock.process (Q) + r;
            const double D = gainLess * xr + distortion;

            double y, h = 0.0;
            if (colour)
            {
                // The linear path is the colour equaliser: the part the clipper's gain takes
                // off goes through a copy of it, and the output low-pass acts on the
                // distortion alone.
                const double coloured = ch.colourShelf.process (ch.colourPeak.process (ch.colourHighPass.process (xr)));
                const double compression = ch.compressedColour[2].process (
                    ch.compressedColour[1].process (ch.compressedColour[0].process (gainLess * xr)));
                h = compression + ch.outputLowPass.process (distortion);
                y = coloured + h;
            }
            else
            {
                y = ch.outputLowPass.process (xr + D);
                if (harmonic[c] != nullptr || replay)
                    h = ch.harmonicLowPass.process (D);
            }

            energyD += mix * mix * D * D;
            energyX += xr * xr;

            const double wet = y * k;
            lastWet[c] = wet;
            const double out = shared ? x + mix * wet + (dryShare - 1.0) * xr : x + mix * (wet - xr);
            if (std::isfinite (out))
            {
                samples[i] = (float) out;
                if (harmonic[c] != nullptr)
                    harmonic[c][i] += (float) (h * mix * k);
            }
            else
            {
                samples[i] = 0.0f;
                ch.clearStates();
            }
        }

        if (keepHistory)
            write = (write + 1) & wrap;
        g *= gStep;
        invG *= invGStep;
        k *= kStep;
    }

    if (keepHistory)
    {
        historyWrite = write;
        historyFill = std::min (historyLength, historyFill + numSamples);
        historyChannels = chans;
    }
    for (int c = 0; c < chans; ++c)
        flushChannel (channels[c]);
    if (energy != nullptr && std::isfinite (energyD) && std::isfinite (energyX))
    {
        energy[0] += energyD;
        energy[1] += energyX;
    }
}
