#include "processor/BandDynamics.h"
#include "dsp/eq/CookbookPass.h"

#include "processor/BandStage.h"
#include "processor/ProcessorServices.h"
#include "processor/AnalysisData.h"
#include "processor/ModulationSources.h"
#include "dsp/eq/BandFilterDesign.h"
#include "dsp/eq/BandTypes.h"

#include <cmath>

namespace
{
    constexpr double sqrtTwo = 1.4142135623730951;

    double clampFrequency (double f, double lowest, double rate) noexcept
    {
        return juce::jlimit (lowest, 0.45 * rate, f);
    }

    /** Second-order low- or high-pass with the given alpha design. */
    BiquadCoeffs designPass (bool highPass, double rate, double f, double q) noexcept
    {
        return designCookbookPass (highPass, rate, f, q);
    }

    BiquadCoeffs designUnitBandPass (double rate, double f, double q) noexcept
    {
        const double w = juce::MathConstants<double>::twoPi * f / rate;
        const double alpha = std::sin (w) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        return { alpha / a0, 0.0, -alpha / a0, -2.0 * std::cos (w) / a0, (1.0 - alpha) / a0 };
    }

    bool movedBeyond (double stored, double value, double tolerance) noexcept
    {
        return ! (stored > 0.0) || std::abs (value - stored) > tolerance * std::abs (stored);
    }

    double filterDetector (LevelFollower& f, int channel, double x) noexcept
    {
        double y = biquadStepDf1 (f.detector, f.detectorStates[(size_t) channel], x);
        if (f.freeMode)
            y = biquadStepDf1 (f.second, f.secondStates[(size_t) channel], y);
        return y;
    }

    /** The detector's input power at one sample, by the band's placement. */
    double detectorPower (LevelFollower& f, const float* a, const float* b, int numChannels, int place, int i) noexcept
    {
        auto square = [] (double v) { return v * v; };
        if (numChannels < 2)
            return square (filterDetector (f, 0, a[i]));
        switch (place)
        {
            case 0: return square (filterDetector (f, 0, a[i]));
            case 1: return square (filterDetector (f, 1, b[i]));
            case 3: return square (filterDetector (f, 0, (a[i] + b[i]) * 0.5));
            case 4: return square (filterDetector (f, 0, (a[i] - b[i]) * 0.5));
            default: return juce::jmax (square (filterDetector (f, 0, a[i])), square (filterDetector (f, 1, b[i])));
        }
    }

    /** One sub-block of mean-square detection with a window of about 1.5 periods of f. */
    double detect (LevelFollower& f, const float* a, const float* b, int numChannels, int place, int m,
                   double frequency, double rate) noexcept
    {
        if (frequency != f.windowFrequency || rate != f.windowRate)
        {
            f.windowCoefficient = std::exp (-1.0 / (juce::jlimit (0.002, 0.04, 1.5 / frequency) * rate));
            f.windowFrequency = frequency;
            f.windowRate = rate;
        }
        const double c = f.windowCoefficient;
        for (int i = 0; i < m; ++i)
            f.meanSquare += (1.0 - c) * (detectorPower (f, a, b, numChannels, place, i) - f.meanSquare);

        // A detector that ran away starts again rather than holding the band hostage.
        if (! std::isfinite (f.meanSquare))
        {
            f.meanSquare = 0.0;
            for (auto& s : f.detectorStates) s = {};
            for (auto& s : f.secondStates) s = {};
        }
        f.levelDb = juce::jmax (-120.0, 10.0 * std::log10 (2.0 * f.meanSquare + 1.0e-20));
        return f.levelDb;
    }

    /** Inverts an n x n matrix by row reduction with partial pivoting; false when singular. */
    bool invertMatrix (double m[8][8], double inverse[8][8], int n) noexcept
    {
        double a[8][16] {};
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
            {
                a[i][j] = m[i][j];
                a[i][n + j] = i == j ? 1.0 : 0.0;
            }

        for (int col = 0; col < n; ++col)
        {
            int pivot = col;
            for (int r = col + 1; r < n; ++r)
                if (std::abs (a[r][col]) > std::abs (a[pivot][col]))
                    pivot = r;
            if (! (std::abs (a[pivot][col]) >= 1.0e-9))
                return false;
            if (pivot != col)
                for (int j = 0; j < 2 * n; ++j)
                    std::swap (a[col][j], a[pivot][j]);

            const double scale = 1.0 / a[col][col];
            for (int j = 0; j < 2 * n; ++j)
                a[col][j] *= scale;
            for (int r = 0; r < n; ++r)
            {
                if (r == col)
                    continue;
                const double factor = a[r][col];
                if (factor != 0.0)
                    for (int j = 0; j < 2 * n; ++j)
                        a[r][j] -= factor * a[col][j];
            }
        }

        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                inverse[i][j] = a[i][n + j];
        return true;
    }

    double roundToHundredth (double x) noexcept { return std::round (x * 100.0) / 100.0; }

    void resetPart (BandSpectralParts& s, int i) noexcept
    {
        resetLevelFollower (s.specPartFollowers[(size_t) i]);
        s.specPartReduction[(size_t) i] = 0.0f;
        s.specPartBells[(size_t) i] = BiquadCoeffs {};
        s.specPartStates[0][i] = {};
        s.specPartStates[1][i] = {};
    }
}

//==============================================================================
double biquadStepDf1 (const BiquadCoeffs& c, Df1State& s, double x) noexcept
{
    const double y = c.b0 * x + c.b1 * s.x1 + c.b2 * s.x2 - c.a1 * s.y1 - c.a2 * s.y2;
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    return y;
}

void resetLevelFollower (LevelFollower& f) noexcept
{
    f = LevelFollower {};
    f.detector = BiquadCoeffs { 0.0, 0.0, 0.0, 0.0, 0.0 };
    f.second = BiquadCoeffs { 0.0, 0.0, 0.0, 0.0, 0.0 };
    f.levelDb = -120.0;
}

void detectorDesign (LevelFollower& f, int shapeCode, double sampleRate, double frequency, double q) noexcept
{
    f.freeMode = false;
    f.shape = shapeCode;
    f.frequency = frequency;
    f.q = q;

    if (shapeCode == BandShape::tiltShelf || shapeCode == BandShape::flatTilt)
    {
        f.detector = BiquadCoeffs {};
        return;
    }
    if (shapeCode == BandShape::lowShelf || shapeCode == BandShape::highShelf)
    {
        const double shelfQ = juce::jlimit (0.3, 10.0, 0.99 * std::pow (juce::jmax (q, 0.025), 0.469));
        const double at = shapeCode == BandShape::lowShelf ? frequency * 1.065 : frequency * 0.9389671361502347;
        f.detector = designPass (shapeCode == BandShape::highShelf, sampleRate, clampFrequency (at, 10.0, sampleRate), shelfQ);
        return;
    }
    f.detector = designUnitBandPass (sampleRate, clampFrequency (frequency, 10.0, sampleRate), juce::jlimit (0.3, 13.0, q * 1.08));
}

void detectorDesignFree (LevelFollower& f, double sampleRate, double low, double high) noexcept
{
    const double q = 1.0 / sqrtTwo;
    f.detector = designPass (true, sampleRate, clampFrequency (low, 5.0, sampleRate), q);
    f.second = designPass (false, sampleRate, clampFrequency (juce::jmax (low * 1.01, high), 5.0, sampleRate), q);
    f.freeMode = true;
    f.freeLow = low;
    f.freeHigh = high;
    f.shape = -2;
}

double softKnee (double x, double width) noexcept
{
    if (x <= -width * 0.5) return 0.0;
    if (x >= width * 0.5)  return x;
    return (x + width * 0.5) * (x + width * 0.5) / (2.0 * width);
}

double dynGainComputer (double level, double threshold, double range) noexcept
{
    if (range <= 0.0)
        return 0.0;
    const double over = softKnee (level - threshold - (0.002 * range + 0.03), 4.0 + 0.04667 * range * range);
    const double limited = range - softKnee (range - over, juce::jmin (0.25 * range, 1.0));
    return juce::jlimit (0.0, range, limited);
}

namespace
{
    /** The fast release's knots (release time to fast release time, in ms) and their
        logarithms, taken once when the library loads. */
    struct ReleaseKnots
    {
        std::array<double, 5> x { 111.3, 146.0, 239.1, 362.9, 538.7 };
        std::array<double, 5> y { 10.1, 24.5, 61.1, 109.9, 238.5 };
        std::array<double, 5> logX {}, logY {};

        ReleaseKnots() noexcept
        {
            for (size_t i = 0; i < x.size(); ++i)
            {
                logX[i] = std::log (x[i]);
                logY[i] = std::log (y[i]);
            }
        }
    };

    const ReleaseKnots releaseKnots;
}

double releaseFastTime (double x) noexcept
{
    const auto& xs = releaseKnots.x;
    const auto& ys = releaseKnots.y;
    if (x <= xs[0]) return x * ys[0] / xs[0];
    if (x >= xs[4]) return x * ys[4] / xs[4];
    size_t segment = 0;
    while (segment < 3 && xs[segment + 1] < x)
        ++segment;
    const auto& logX = releaseKnots.logX;
    const auto& logY = releaseKnots.logY;
    const double t = (std::log (x) - logX[segment]) / (logX[segment + 1] - logX[segment]);
    return std::exp (logY[segment] + t * (logY[segment + 1] - logY[segment]));
}

void dualRelease (double& fast, double& slow, double target, double attackMs, double releaseMs, double seconds) noexcept
{
    auto approach = [seconds] (double& value, double goal, double timeMs)
    {
        value += (1.0 - std::exp (-seconds / (juce::jmax (timeMs, 0.05) * 0.001))) * (goal - value);
    };
    if (target > slow)
    {
        double value = slow;
        approach (value, target, attackMs);
        fast = slow = value;
        return;
    }
    approach (fast, target, releaseFastTime (releaseMs));
    approach (slow, fast, releaseMs);
}

double specCurve (double over, double amount) noexcept
{
    if (amount <= 0.0)
        return 0.0;
    const double x = over <= -3.0 ? 0.0 : (over >= 3.0 ? over : (over + 3.0) * (over + 3.0) / 12.0);
    const double c = juce::jlimit (0.0, 1.0, x / 6.0);
    return amount * c * (2.0 - c);
}

double specSensOffset (double sensitivity) noexcept { return 12.0 - 0.16 * sensitivity; }
double specAttackMs (double speed) noexcept { return 50.0 * std::pow (0.01, speed); }
double specReleaseMs (double speed) noexcept { return 800.0 * std::pow (0.0375, speed); }

void BandSpectralParts::runBells (int channel, double* samples, int numSamples) noexcept
{
    for (int part = 0; part < specParts; ++part)
    {
        const auto& c = specPartBells[(size_t) part];
        auto& s = specPartStates[channel][part];
        for (int i = 0; i < numSamples; ++i)
            samples[i] = processSection (c, s, samples[i]);
        if (! std::isfinite (s.s1) || ! std::isfinite (s.s2))
            s = {};
    }
}

void BandSpectralParts::clearBellStates() noexcept
{
    for (auto& channel : specPartStates)
        for (auto& s : channel)
            s = {};
}

//==============================================================================
namespace
{
    void runSpectralParts (const BandStageView& view, int band, BandDynamicsState& state, const BandGlideValues& glide,
                           int shape, bool specOn, const float* a, const float* b, int numChannels, int place,
                           int m) noexcept
    {
        auto& s = state.spectral;
        const auto& bp = view.params.bands[(size_t) band];
        auto& display = view.display[(size_t) band];
        const double rate = view.sampleRate;
        const double d = m / rate;
        const double f = glide.frequency;
        const double q = glide.q;

        // 1.-2. Layout: the number of parts and the range they cover.
        const double density = view.modulated (band, modtarget::spectralDetail, paramValue (bp.specDen, 50.0f));
        const int parts = juce::jlimit (2, 8, (int) std::lround (density / 100.0 * 6.0) + 2);

        double lo, hi;
        if (shape == BandShape::lowShelf)                                      { lo = f * 0.125; hi = f * 1.2; }
        else if (shape == BandShape::highShelf)                                { lo = f / 1.2; hi = f * 8.0; }
        else if (shape == BandShape::tiltShelf || shape == BandShape::flatTilt) { lo = 20.0; hi = 20000.0; }
        else
        {
            const double bw = juce::jlimit (0.3, 8.0, 2.0 * std::asinh (1.0 / (2.0 * juce::jmax (q, 0.025) / sqrtTwo)) / std::log (2.0));
            lo = f * std::pow (2.0, -bw / 2.0);
            hi = f * std::pow (2.0, bw / 2.0);
        }
        // Every part stays below 0.45 of the sample rate, even for a band near Nyquist.
        const double top = 0.45 * rate;
        lo = juce::jmin (juce::jmax (lo, 10.0), top / 1.05);
        hi = juce::jlimit (1.05 * lo, top, hi);
        const double span = std::log2 (hi / lo);
        const float partQ = (float) juce::jlimit (0.3, 12.0, 1.0 / (2.0 * std::sinh (std::log (2.0) * span / parts / 2.0)));

        const double firstFrequency = lo * std::pow (2.0, span / parts / 2.0);
        if (parts != s.specParts || movedBeyond (s.specPartFreq[0], firstFrequency, 0.002) || partQ != s.specPartQ)
        {
            if (parts != s.specParts)
                for (int i = 0; i < BandSpectralParts::maxParts; ++i)
                    resetPart (s, i);
            s.specParts = parts;
            s.specPartQ = partQ;
            for (int i = 0; i < parts; ++i)
            {
                s.specPartFreq[(size_t) i] = (float) (lo * std::pow (2.0, (i + 0.5) * span / parts));
                detectorDesign (s.specPartFollowers[(size_t) i], 0, rate, s.specPartFreq[(size_t) i], partQ);
            }

            // How much a +6 dB bell of part j lifts part i: inverting it makes each part's
            // reduction land where it was asked for despite the overlapping bells.
            double matrix[8][8] {};
            const double A = std::pow (10.0, 0.15);
            for (int i = 0; i < parts; ++i)
                for (int j = 0; j < parts; ++j)
                {
                    const double r = (double) s.specPartFreq[(size_t) i] / s.specPartFreq[(size_t) j];
                    const double g = r * A / partQ, k = r / (partQ * A), h = 1.0 - r * r;
                    matrix[i][j] = 10.0 * std::log10 ((g * g + h * h) / (k * k + h * h)) / 6.0;
                }
            if (! invertMatrix (matrix, s.specInverse, parts))
                for (int i = 0; i < 8; ++i)
                    for (int j = 0; j < 8; ++j)
                        s.specInverse[i][j] = i == j ? 1.0 : 0.0;
            s.specPartGain.fill (1.0e9f);
        }

        // 4. Amount, sensitivity and speed.
        const double amount = juce::jlimit (0.0f, 24.0f, view.modulated (band, modtarget::spectralAmount, paramValue (bp.specAmt, 6.0f)));
        const double sens = juce::jlimit (0.0f, 100.0f, view.modulated (band, modtarget::spectralSensitivity, paramValue (bp.specSens, 50.0f)));
        const double speed = juce::jlimit (0.0, 1.0, view.modulated (band, modtarget::spectralSpeed, paramValue (bp.specSpeed, 50.0f)) / 100.0);
        const double attack = specAttackMs (speed), release = specReleaseMs (speed), offset = specSensOffset (sens);

        // 5.-6. Part levels, tilted so that a natural spectrum reads flat, and their mean.
        double levels[8] {}, tilts[8] {};
        double mean = 0.0;
        for (int i = 0; i < parts; ++i)
        {
            auto& follower = s.specPartFollowers[(size_t) i];
            tilts[i] = 4.5 * std::log2 (s.specPartFreq[(size_t) i] / f);
            if (specOn)
                detect (follower, a, b, numChannels, place, m, s.specPartFreq[(size_t) i], rate);
            levels[i] = tilts[i] + juce::jmax (follower.levelDb, -90.0);
            mean += levels[i];
        }
        mean /= parts;
        if (specOn)
        {
            if (s.specMeanValid)
            {
                const double tau = s.specMean < mean ? 0.1 : 2.6;
                s.specMean += (float) ((1.0 - std::exp (-d / tau)) * (mean - s.specMean));
            }
            else
            {
                s.specMean = (float) mean;
                s.specMeanValid = true;
            }
        }

        // 7.-8. Reductions of the parts that stand out of the balance.
        const double floorDb = juce::jmin (0.0, -25.0 - (glide.gainDb + state.bandDynGain));
        bool idle = true;
        double deepest = 0.0;
        for (int i = 0; i < parts; ++i)
        {
            auto& follower = s.specPartFollowers[(size_t) i];
            const double target = specOn ? specCurve (levels[i] - juce::jmax (tilts[i] - 60.0, offset + s.specMean), amount) : 0.0;
            dualRelease (follower.fast, follower.slow, target, attack, release, d);
            const double reduction = juce::jlimit (floorDb, 0.0, -follower.slow);
            s.specPartReduction[(size_t) i] = (float) reduction;
            idle = idle && reduction > -0.005;
            deepest = juce::jmin (deepest, reduction);
        }

        // 9. Bell gains through the inverse interaction matrix.
        for (int i = 0; i < parts; ++i)
        {
            double g = 0.0;
            for (int j = 0; j < parts; ++j)
                g += s.specInverse[i][j] * s.specPartReduction[(size_t) j];
            g = roundToHundredth (juce::jlimit (-30.0, 30.0, g));
            if ((float) g != s.specPartGain[(size_t) i])
            {
                s.specPartGain[(size_t) i] = (float) g;
                s.specPartBells[(size_t) i] = designBellSection (rate, s.specPartFreq[(size_t) i], g, sqrtTwo * partQ);
            }
            if (g != 0.0)
                idle = false;
        }

        // 10. Sources and display values, or the parts dropped once fully released.
        auto& source = view.modulation.source (band, modsource::spectral);
        if (specOn || ! idle)
        {
            source = amount > 0.01 ? (float) juce::jmin (1.0, -deepest / amount) : 0.0f;
            for (int i = 0; i < BandSpectralParts::maxParts; ++i)
            {
                display.specFreq[(size_t) i].store (i < parts ? s.specPartFreq[(size_t) i] : 0.0f, std::memory_order_relaxed);
                display.specReduction[(size_t) i].store (i < parts ? s.specPartReduction[(size_t) i] : 0.0f, std::memory_order_relaxed);
                display.specGain[(size_t) i].store (i < parts ? s.specPartGain[(size_t) i] : 0.0f, std::memory_order_relaxed);
            }
            display.specQ.store ((float) (sqrtTwo * partQ), std::memory_order_relaxed);
            display.specCount.store (parts, std::memory_order_relaxed);
        }
        else
        {
            s.specParts = 0;
            s.specMeanValid = false;
            display.specCount.store (0, std::memory_order_relaxed);
            source = 0.0f;
        }
    }
}

bool runBandControl (const BandStageView& view, int band, const SubBlockContext& context, BandDynamicsState& state,
                     const BandGlideValues& glide) noexcept
{
    const auto& bp = view.params.bands[(size_t) band];
    auto& display = view.display[(size_t) band];
    auto& sources = view.modulation.modSources[band];
    const int place = paramChoice (bp.place, 0, 4, 2);

    // 1.-2. What runs for this band.
    const bool ok = paramOn (bp.used) && paramOn (bp.on, true) && ! isPlacementMuted (view.params, place);
    const int shape = bandFilterCode (bp);
    const bool gainOk = ! bandTypeIgnoresGain (shape);
    const bool dynOn = ok && gainOk && paramOn (bp.dyn) && isModuleActive (view.modules, 0);
    const bool specOn = ok && gainOk && paramOn (bp.spec) && isModuleActive (view.modules, 15);
    const bool specRun = specOn || (ok && gainOk && state.spectral.specParts > 0);
    const bool scOnly = ok && ! dynOn && view.links.sideChainLinkSource[(size_t) band].load (std::memory_order_relaxed);
    const bool detecting = dynOn || scOnly;

    // 3.-5. What stops.
    if (! dynOn)
    {
        if (state.bandDynGain != 0.0f || (! detecting && state.follower.meanSquare != 0.0))
        {
            state.bandDynGain = 0.0f;
            if (! detecting)
                resetLevelFollower (state.follower);
            display.dynGainDb.store (0.0f, std::memory_order_relaxed);
        }
        sources[modsource::dynamics] = 0.0f;
    }
    if (! detecting)
        sources[modsource::sideChain] = 0.0f;
    if (! specRun)
    {
        if (state.spectral.specParts != 0 || display.specCount.load (std::memory_order_relaxed) != 0)
        {
            state.spectral.specParts = 0;
            display.specCount.store (0, std::memory_order_relaxed);
        }
        state.spectral.specMeanValid = false;
        sources[modsource::spectral] = 0.0f;
    }
    if (! detecting && ! specRun)
        return true;

    const double rate = view.sampleRate;
    const int m = context.length;
    const double f = glide.frequency;
    const double q = glide.q;

    // The detector listens to the external side chain or to the band's own input.
    const bool external = isModuleActive (view.modules, 1) && paramOn (bp.scExt) && context.sideChain[0] != nullptr;
    const float* a = external ? context.sideChain[0] : context.dry[0];
    const float* b = external ? context.sideChain[1] : context.dry[1];
    const int numChannels = context.numChannels;

    if (detecting)
    {
        auto& follower = state.follower;
        if (paramOn (bp.scFree))
        {
            const double lo = view.modulated (band, modtarget::sideChainLow, paramValue (bp.scLo, 10.0f));
            const double hi = view.modulated (band, modtarget::sideChainHigh, paramValue (bp.scHi, 20000.0f));
            if (! follower.freeMode || lo != follower.freeLow || hi != follower.freeHigh)
                detectorDesignFree (follower, rate, lo, hi);
        }
        else if (follower.freeMode || follower.shape != shape || movedBeyond (follower.frequency, f, 0.002)
                 || movedBeyond (follower.q, q, 0.002))
        {
            detectorDesign (follower, shape, rate, f, q);
        }

        const double level = detect (follower, a, b, numChannels, place, m, f, rate);
        sources[modsource::sideChain] = (float) juce::jlimit (0.0, 1.0, (level + 60.0) / 60.0);

        if (dynOn)
        {
            const double range = view.modulated (band, modtarget::dynRange, paramValue (bp.dynRange, -6.0f));
            const double attack = view.modulated (band, modtarget::dynAttack, paramValue (bp.dynAtt, 10.0f));
            const double release = view.modulated (band, modtarget::dynRelease, paramValue (bp.dynRel, 120.0f));
            const double magnitude = std::abs (range);

            double threshold;
            if (paramOn (bp.dynAuto))
            {
                // The threshold follows the programme level, quickly up and slowly down.
                const double d = m / rate;
                const double power = 2.0 * follower.meanSquare;
                const double tau = follower.programLevel < power ? 0.1 : 2.64;
                follower.programLevel += (1.0 - std::exp (-d / tau)) * (power - follower.programLevel);
                threshold = juce::jmax (10.0 * std::log10 (follower.programLevel + 1.0e-20) - magnitude - 0.1, -40.0 - magnitude);
            }
            else
            {
                threshold = view.modulated (band, modtarget::dynThreshold, paramValue (bp.dynThr, -24.0f));
            }

            const double reduction = dynGainComputer (level, threshold, magnitude);
            dualRelease (follower.fast, follower.slow, reduction, attack, release, m / rate);
            state.bandDynGain = (float) ((range < 0.0 ? -1.0 : 1.0) * roundToHundredth (follower.slow));
            display.dynGainDb.store (state.bandDynGain, std::memory_order_relaxed);
            sources[modsource::dynamics] = magnitude > 0.01 ? (float) juce::jmin (1.0, std::abs (state.bandDynGain) / magnitude) : 0.0f;
        }
    }

    if (specRun)
        runSpectralParts (view, band, state, glide, shape, specOn, a, b, numChannels, place, m);
    return false;
}
