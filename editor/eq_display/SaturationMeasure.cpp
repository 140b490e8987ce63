// The saturation measurement: when it runs, its fade, the configuration that follows the
// analyser, the change signature of the bands' saturation settings, the averaged spectra
// and the residual level row with its peaks.

#include "editor/eq_display/SaturationMeasure.h"

#include "dsp/eq/RealFft.h"
#include "editor/eq_display/DisplayAnalyser.h"
#include "editor/eq_display/DisplayModel.h"
#include "parameters/ParameterLayout.h"
#include "processor/AnalysisData.h"
#include "processor/EditorServices.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    constexpr std::uint64_t hashPrime = 0x100000001b3ull, hashStart = 0x14650fb0739d0383ull;

    // Hashes the float's bit pattern rather than its value, so 0.0 and -0.0 count as different.
    // Because each step multiplies after the xor, the result depends on the order in which values
    // are fed in.
    std::uint64_t mix (std::uint64_t h, float v) noexcept
    {
        std::uint32_t bits = 0;
        std::memcpy (&bits, &v, sizeof (bits));
        return (h ^ bits) * hashPrime;
    }

    // The order of these names is the order in which the signature hashes them. Their number must
    // match the loop bound in saturationSignature() and the inner size of signatureValues.
    const char* const signatureSuffixes[11] = { "used", "on", "type", "adv", "freq", "q", "place",
                                                "sat_model", "sat_drive", "sat_mix", "sat_out" };
}

SaturationMeasure::SaturationMeasure (const DisplayModel& modelIn, DisplayAnalyser& analyserIn)
    : model (modelIn),
      analyser (analyserIn)
{
}
SaturationMeasure::~SaturationMeasure()
{
    model.processor.analysis.satViewOn.store (false, std::memory_order_relaxed);
}

// --- Feed -------------------------------------------------------------------------------------

bool SaturationMeasure::updateSaturationFeed (float step)
{
    auto& analysis = model.processor.analysis;

    bool wanted = analyser.analyzerOn && ! model.bypassed();
    if (wanted)
    {
        // From here the flag doubles as the search result: the loop ends at the first band that is
        // used, switched on and saturating.
        wanted = false;
        for (int b = 0; b < DisplayModel::numBands && ! wanted; ++b)
            wanted = model.saturationOn (b) && ! model.isSlotFree (b) && model.isOn (b);
    }
    analysis.satViewOn.store (wanted, std::memory_order_relaxed);

    // Only compared for a change, never used as a position here. Ring 2 is the output side of the
    // first channel, so it stands still when the saturation stage stops delivering.
    const int generation = analysis.satRings[2].written.load (std::memory_order_acquire);
    if (generation == satGeneration)
        satIdleSeconds += step;
    else
    {
        satGeneration = generation;
        satIdleSeconds = 0.0f;
    }

    // Being wanted is not enough: once no new samples have come for 0.25 s, about 15 frames at 60
    // per second, the overlay fades out instead of freezing on old data.
    analyser.satFeedActive = wanted && satIdleSeconds < 0.25f;
    const float target = analyser.satFeedActive ? 1.0f : 0.0f;
    const float before = analyser.satFade;
    // The exponential makes the fade's speed independent of the frame rate, with 40 ms to rise and
    // 80 ms to fall. A rising frame of 16 ms covers 1 - exp(-0.4), about a third of the remaining
    // way.
    analyser.satFade += (target - analyser.satFade) * (1.0f - std::exp (-step / (target > analyser.satFade ? 0.04f : 0.08f)));
    // Snapping the tail to the target lets the exact comparison below turn false; otherwise the
    // fade would keep reporting tiny movements.
    if (std::abs (target - analyser.satFade) < 0.003f)
        analyser.satFade = target;
    return analyser.satFade != before;
}

// --- Configuration and signature --------------------------------------------------------------

void SaturationMeasure::configureSaturationAnalysis (double)
{
    // The FFT needs a power of two: a size of 4096 gives order 12 and 2048 bins. The lower bound
    // of 2 keeps the order at 1 or more.
    const int order = (int) std::lround (std::log2 ((double) std::max (analyser.fftSize, 2)));
    satFftSize = 1 << order;
    satBins = satFftSize / 2;
    satLiveMode = analyser.liveMode;
    satFft = std::make_unique<RealFft> (order);
    satWindow.assign ((size_t) satFftSize, 0.0f);
    using Window = juce::dsp::WindowingFunction<float>;
    // The table is left unnormalised; the window's gain enters the result later, through the
    // factor s in updateSaturationDisplay().
    Window::fillWindowingTables (satWindow.data(), (size_t) satFftSize, satLiveMode ? Window::hann : Window::blackman, false);

    // One entry more than satBins, because the copy of the input spectrum takes bins + 1 values.
    inputBins.assign ((size_t) satBins + 1, {});
    for (int c = 0; c < 2; ++c)
        for (auto* row : { &crossRe[(size_t) c], &crossIm[(size_t) c], &inputPower[(size_t) c], &outputPower[(size_t) c] })
            row->assign ((size_t) satBins, 0.0);
    // The extra entry holds the leading zero of a running sum. smoothAcrossFrequency() borrows the
    // first two rows as scratch space and relies on the same length.
    for (auto& row : prefix)
        row.assign ((size_t) satBins + 1, 0.0);
    satResidual.assign ((size_t) satBins, 0.0f);
    satMagnitude.assign ((size_t) satBins, 0.0f);
    satLevelDb.assign ((size_t) satBins, -200.0f);
    satPeaks.clear();
}

// Bands with saturation off are skipped entirely, so editing them does not trigger the fast
// settling phase. The method stays const by caching the parameter pointers in mutable members.
std::uint64_t SaturationMeasure::saturationSignature() const
{
    auto& parameters = model.processor.parameters;
    // Looking up parameters by name is done once, since this method runs on every measurement
    // update. An unknown name gives a null pointer, which the hashing loop below passes over.
    if (! signatureResolved)
    {
        for (int b = 0; b < 100; ++b)
        {
            satOnValues[(size_t) b] = parameters.getRawParameterValue (bandParamId (b, "sat_on"));
            for (int i = 0; i < 11; ++i)
                signatureValues[(size_t) b][(size_t) i] = parameters.getRawParameterValue (bandParamId (b, signatureSuffixes[i]));
        }
        signatureResolved = true;
    }
    std::uint64_t h = hashStart;
    for (int b = 0; b < 100; ++b)
    {
        const auto* on = satOnValues[(size_t) b];
        if (on == nullptr || on->load (std::memory_order_relaxed) < 0.5f)
            continue;
        // The index is hashed too, so the same settings on band 3 and on band 4 give different
        // signatures.
        h = mix (h, (float) b);
        for (const auto* value : signatureValues[(size_t) b])
            if (value != nullptr)
                h = mix (h, value->load (std::memory_order_relaxed));
    }
    return h;
}

// --- Measurement ------------------------------------------------------------------------------

void SaturationMeasure::updateSaturationDisplay (float step)
{
    // A rate not yet set counts as 44100, which keeps the settling time and the bin width finite.
    const double rate = model.processor.sampleRate > 0.0 ? model.processor.sampleRate : 44100.0;
    // Must come before the sizes are read below. A switch of live mode also counts, because it
    // selects another window; the averages then start again from zero.
    if (satFft == nullptr || satFftSize != analyser.fftSize || satLiveMode != analyser.liveMode)
        configureSaturationAnalysis (rate);

    const int n = satFftSize, bins = satBins;
    if (const auto signature = saturationSignature(); signature != satSignature)
    {
        satSignature = signature;
        // Lasts until the samples from before the change have left the FFT window, plus 0.1 s.
        // With 4096 samples at 48 kHz that is 0.085 + 0.1, about 0.185 s.
        satSettle = (float) (n / rate) + 0.1f;
    }
    const bool fast = satSettle > 0.0f;
    const float tau = fast ? 0.02f : 0.08f;
    // The share of input power taken off the residual. It is a hundred times larger while
    // settling, when the fitted transfer still lags behind the new settings.
    const double leak = fast ? 0.0032 : 3.2e-5;
    satSettle = std::max (0.0f, satSettle - step);
    const double a = 1.0 - std::exp (-step / tau);

    float attack = 1.0f, release = 1.0f;
    analyser.speedCoefficients (step, attack, release);
    const double s = std::pow ((double) analyser.windowGain / n, 2.0);
    // Both channels add into this row, so it has to start each update at zero.
    std::fill (satResidual.begin(), satResidual.end(), 0.0f);

    const auto& rings = model.processor.analysis.satRings;
    float* time = satFft->timeData();
    const auto* y = satFft->binData();
    auto load = [&] (const AnalysisRing& ring)
    {
        const auto write = (unsigned) ring.written.load (std::memory_order_acquire);
        // The last n samples, oldest first: i = n - 1 reads index write - 1. The unsigned
        // arithmetic may wrap below zero, and the mask folds the index back into the ring.
        for (int i = 0; i < n; ++i)
            time[i] = ring.samples[(size_t) ((write - (unsigned) n + (unsigned) i) & (unsigned) AnalysisRing::mask)]
                    * satWindow[(size_t) i];
        satFft->forward();
    };

    for (int c = 0; c < 2; ++c)
    {
        load (rings[(size_t) c]);
        // The next load() overwrites the FFT's bins that y points to, so the input spectrum must
        // be saved before the output is transformed.
        std::copy (y, y + bins + 1, inputBins.begin());
        load (rings[(size_t) c + 2]);

        auto& re = crossRe[(size_t) c];
        auto& im = crossIm[(size_t) c];
        auto& xx = inputPower[(size_t) c];
        auto& yy = outputPower[(size_t) c];
        for (int k = 0; k < bins; ++k)
        {
            const std::complex<double> x (inputBins[(size_t) k]), out (y[k]);
            // The averaged product keeps what holds a steady phase relation to the input, while
            // unrelated content averages towards zero. That is what separates the linear copy from
            // the added part.
            const auto cross = std::conj (x) * out;
            re[(size_t) k] += a * (cross.real() - re[(size_t) k]);
            im[(size_t) k] += a * (cross.imag() - im[(size_t) k]);
            xx[(size_t) k] += a * (std::norm (x) - xx[(size_t) k]);
            yy[(size_t) k] += a * (std::norm (out) - yy[(size_t) k]);
        }
        const std::vector<double>* rows[4] = { &re, &im, &xx, &yy };
        for (int r = 0; r < 4; ++r)
        {
            // Running sums give the total of bins lo to hi as p[hi + 1] - p[lo], whatever the
            // width. The rows are, in order, the real and imaginary cross spectrum, input power
            // and output power.
            auto& p = prefix[(size_t) r];
            p[0] = 0.0;
            for (int k = 0; k < bins; ++k)
                p[(size_t) k + 1] = p[(size_t) k] + (*rows[r])[(size_t) k];
        }

        for (int m = 0; m < bins; ++m)
        {
            // Half-width of the averaging band: 3 % of the bin number but at least 2. Bin 1000
            // averages 61 bins, bin 20 only 5.
            const int r = std::max (2, (int) std::lround (0.03 * m));
            const int lo = std::max (0, m - r), hi = std::min (bins - 1, m + r);
            auto sum = [&] (int row) { return prefix[(size_t) row][(size_t) hi + 1] - prefix[(size_t) row][(size_t) lo]; };
            const std::complex<double> sxy (sum (0), sum (1));
            const double sxx = sum (2), syy = sum (3);
            // The linear part is subtracted only where the input outweighs the output: no weight
            // up to a power ratio of 1.2, full weight from 3. A ratio of 2.1 gives 0.9 / 1.8 =
            // 0.5.
            const double w1 = std::clamp ((sxx / (syy + 1e-60) - 1.2) / 1.8, 0.0, 1.0);
            const double coherence = std::norm (sxy) / (sxx * syy + 1e-60);
            // A second weight for how consistently the output follows the input: zero up to a
            // coherence of 0.45, full from 0.85.
            const double w2 = std::clamp ((coherence - 0.45) / 0.4, 0.0, 1.0);
            auto h = w1 * w2 * sxy / (sxx + 1e-30);
            // Limits the fitted gain to 4 and keeps its phase.
            if (const double mag = std::abs (h); mag > 4.0)
                h *= 4.0 / mag;

            const std::complex<double> x (inputBins[(size_t) m]), out (y[m]);
            double nearInput = xx[(size_t) m];
            if (m > 0) nearInput = std::max (nearInput, xx[(size_t) m - 1]);
            if (m + 1 < bins) nearInput = std::max (nearInput, xx[(size_t) m + 1]);
            // The minimum keeps a poor fit from raising the residual above the plain output power.
            // The leak is measured against the strongest input among this bin and its neighbours,
            // and a negative remainder counts as zero below.
            const double e = std::min (std::norm (out), std::norm (out - h * x)) - leak * nearInput;
            // The 0.5 makes the sum over the two channels a mean.
            satResidual[(size_t) m] += (float) (std::max (e, 0.0) * 0.5 * s);
        }
    }

    for (int k = 0; k < bins; ++k)
    {
        const float magnitude = std::sqrt (satResidual[(size_t) k]);
        auto& m = satMagnitude[(size_t) k];
        // Attack and release act on the magnitude, not on decibels; the small offset in the next
        // line keeps the logarithm finite at silence.
        m += (magnitude - m) * (magnitude > m ? attack : release);
        satLevelDb[(size_t) k] = std::max (20.0f * std::log10 (m + 1e-15f), -200.0f);
    }
    // Smoothing rewrites the level row in place, so the peaks must be searched afterwards to match
    // the row that is kept.
    smoothAcrossFrequency (satLevelDb.data());
    findPeaks (rate);
}

void SaturationMeasure::smoothAcrossFrequency (float* levels)
{
    float width = 0.0f;
    if (analyser.analyzerSmoothing == 1) width = 0.06f;
    else if (analyser.analyzerSmoothing == 2) width = 0.13f;
    else if (satLiveMode) width = 0.016f;
    // Without smoothing outside live mode the row stays as measured.
    if (width <= 0.0f)
        return;

    const int count = satBins;
    auto& power = prefix[0];
    auto& sums = prefix[1];
    // Averaging is done on power, since a mean of decibel values would understate strong bins
    // beside weak ones.
    for (int k = 0; k < count; ++k)
        power[(size_t) k] = std::pow (10.0, (double) levels[k] / 10.0);
    // Each pass sums the row first and then averages from those sums, so overwriting power in
    // place does not affect later bins.
    for (int pass = 0; pass < 2; ++pass)
    {
        sums[0] = 0.0;
        for (int k = 0; k < count; ++k)
            sums[(size_t) k + 1] = sums[(size_t) k] + power[(size_t) k];
        for (int j = 0; j < count; ++j)
        {
            // The width grows with frequency: at width 0.13, bin 100 gets r = 8 and a mean over 17
            // bins, while bins up to 6 round to 0 and keep their value.
            const int r = (int) std::round ((double) j * width * 0.62);
            if (r <= 0)
                continue;
            const int lo = std::max (0, j - r), hi = std::min (count - 1, j + r);
            power[(size_t) j] = (sums[(size_t) hi + 1] - sums[(size_t) lo]) / (double) (hi - lo + 1);
        }
    }
    for (int k = 0; k < count; ++k)
        levels[k] = (float) std::max (10.0 * std::log10 (power[(size_t) k] + 1e-30), -200.0);
}

void SaturationMeasure::findPeaks (double rate)
{
    satPeaks.clear();
    if (satBins < 8)
        return;
    // Width of a bin in Hz: 48 kHz with 2048 bins gives about 11.7. The limits below leave room
    // for the neighbours read at k - 1 and k + 1.
    const double b = rate / 2.0 / satBins;
    const float* lvl = satLevelDb.data();
    const int from = std::max (2, (int) std::ceil (12.0 / b)), to = std::min ((int) (26000.0 / b), satBins - 3);
    for (int k = from; k <= to; ++k)
    {
        const float l = lvl[k];
        // Strictly above the left neighbour but allowed to equal the right one, so a flat top
        // yields one peak, at its first bin.
        if (! (l > lvl[k - 1]) || l < lvl[k + 1])
            continue;
        // Skips peaks that are too low after a tilt of 4.5 dB per octave around 1 kHz. The limit
        // is -116.6 dB at 1 kHz and -121.1 dB at 2 kHz.
        if ((l + 4.5 * std::log2 (b * k / 1000.0) + 125.0) / 105.0 < 0.08)
            continue;
        const int r = std::max (4, (int) std::lround (0.03 * k));
        float lowest = l;
        for (int j = std::max (0, k - r); j <= std::min (satBins - 1, k + r); ++j)
            lowest = std::min (lowest, lvl[j]);
        // A peak must stand at least 6 dB above the lowest level nearby, which drops ripples on a
        // broad hump.
        if (l - lowest < 6.0f)
            continue;
        const float d = lvl[k + 1] + lvl[k - 1] - 2.0f * l;
        // Fits a parabola through three bins to place the peak between them. Levels -62, -60, -61
        // give d = -3 and o = 0.17, so the peak moves a sixth of a bin right and rises to about
        // -59.96. A nearly straight line keeps the bin centre.
        const float o = std::abs (d) > 1e-6f ? std::clamp (0.5f * (lvl[k - 1] - lvl[k + 1]) / d, -0.5f, 0.5f) : 0.0f;
        satPeaks.push_back ({ (float) (b * (k + o)), l - o * (lvl[k - 1] - lvl[k + 1]) * 0.25f });
    }
    // Loudest first; equal levels keep their order in frequency.
    std::sort (satPeaks.begin(), satPeaks.end(), [] (const SaturationPeak& x, const SaturationPeak& y)
               { return x.level != y.level ? x.level > y.level : x.frequency < y.frequency; });
    // Cutting after the sort drops the quietest peaks.
    if ((int) satPeaks.size() > maxPeaks)
        satPeaks.resize ((size_t) maxPeaks);
}
