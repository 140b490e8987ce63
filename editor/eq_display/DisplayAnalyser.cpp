// The spectrum analyser of the display: FFT configuration by rate and speed, frames from
// the processor's analysis rings, time and frequency smoothing, peak lines, silence and
// idle input, the masking feed request and the signal under the focus band.

#include "editor/eq_display/DisplayAnalyser.h"

#include "dsp/eq/BandTypes.h"
#include "dsp/eq/CreativeModels.h"
#include "dsp/eq/RealFft.h"
#include "editor/eq_display/DisplayModel.h"
#include "editor/eq_display/DisplayShared.h"
#include "editor/eq_display/InteractionAnimation.h"
#include "editor/eq_display/PlotArea.h"
#include "editor/eq_display/SaturationMeasure.h"
#include "editor/eq_display/UnmaskOverlay.h"
#include "processor/AnalysisData.h"
#include "processor/EditorServices.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace
{
    // Turns samples from the analysis rings into smoothed decibel rows for the display.
    // configureAnalyzer fits the FFT to sample rate and speed; updateAnalyzer then runs once per
    // display step, reading windowed frames, smoothing them over time in linear magnitude and
    // across frequency in power, and from the finished rows deriving peak lines, silence flags and
    // the activity under the focus band. The drawing side reads the rows through spectrumAt,
    // spectrumLevel01 and spectrumY. The FFT buffers, powerScratch and prefixSums are shared by
    // the passes, so each pass has to finish before the next starts.
    struct Taus { float attack, release; };
    // Time constants in seconds, indexed by analyzerSpeed from slowest to fastest. The zero attack
    // of the last entry makes its levels jump up within one step.
    constexpr Taus speedTaus[4] = { { 0.08f, 0.45f }, { 0.035f, 0.17f }, { 0.014f, 0.065f }, { 0.0f, 0.025f } };

    // Share of the remaining distance a one-pole smoother covers in `step` seconds, so the pace
    // doesn't depend on the frame rate: a step of 0.02 with tau 0.08 gives 1 - exp(-0.25), about
    // 0.22. A tau of zero is caught before the division and gives 1.
    float coefficient (float step, float tau) noexcept
    {
        return tau <= 0.0f ? 1.0f : 1.0f - std::exp (-step / tau);
    }

    // Decides whether the focus band's Q narrows the range updateAnalyzer listens to. The
    // comparisons rely on the order of the CreativeModel values, so a model inserted inside one of
    // the ranges is taken in with it.
    bool widthFollowsQ (int code) noexcept
    {
        if (code < BandShape::creativeBase)
            return code != BandShape::flatTilt;
        if (code == BandShape::customFilter)
            return true;
        const int m = code - BandShape::creativeBase;
        return (m >= CreativeModel::lowPassResonant && m <= CreativeModel::notchMultiResonant)
            || (m >= CreativeModel::phaserNotchResonant && m <= CreativeModel::phaserBandPassMultiResonant)
            || (m >= CreativeModel::combNotchResonant && m <= CreativeModel::combBandPassMultiResonant)
            || m == CreativeModel::xpander;
    }
}

DisplayAnalyser::DisplayAnalyser (DisplayModel& modelIn, InteractionAnimation& animationIn, SaturationMeasure& saturationIn,
                                  UnmaskOverlay& unmaskIn, const DisplayShared& sharedIn)
    : model (modelIn),
      animation (animationIn),
      saturation (saturationIn),
      unmask (unmaskIn),
      shared (sharedIn)
{
    powerScratch.assign ((size_t) maxHalf, 0.0);
}

DisplayAnalyser::~DisplayAnalyser() = default;

// Fills with -200 dB, the floor the smoothing clamps to. The linear smoothedMagnitude rows are
// left alone; callers that want a fresh start clear those too, or the old levels would return on
// the next frame.
void DisplayAnalyser::clearAnalyserRows() noexcept
{
    for (int lane = 0; lane < 2; ++lane)
    {
        levelDb[(size_t) lane].fill (-200.0f);
        peakDb[(size_t) lane].fill (-200.0f);
    }
}

void DisplayAnalyser::configureAnalyzer (double rate)
{
    // Written as a negation so that NaN falls back too.
    if (! (rate > 0.0))
        rate = 44100.0;
    analyzerRate = rate;
    // Longer FFTs at higher rates keep the bin spacing similar: 44.1 kHz takes 16384 points and 96
    // kHz takes 32768, both just under 3 Hz a bin. The live speed halves the length for a quicker
    // response.
    const int baseOrder = rate < 66150.0 ? 14 : (rate < 132300.0 ? 15 : 16);
    const bool live = analyzerSpeed == 3;
    const int order = baseOrder - (live ? 1 : 0);
    const int n = 1 << order;

    // Rebuilt only when length or window changes; going from 44.1 to 48 kHz keeps the same FFT.
    if (n != fftSize || live != liveMode || analyzerFft == nullptr)
    {
        fftSize = n;
        fftHalf = n / 2;
        liveMode = live;
        analyzerFft = std::make_unique<RealFft> (order);
        analyzerWindow.assign ((size_t) n, 0.0f);
        using Window = juce::dsp::WindowingFunction<float>;
        Window::fillWindowingTables (analyzerWindow.data(), (size_t) n, live ? Window::hann : Window::blackman, false);
        // The tables aren't normalised, and a Hann window averages 0.5 where a Blackman averages
        // 0.42. The factor 0.84 brings Hann down to 0.42, so a steady tone reads the same level at
        // every speed.
        windowGain = live ? 0.84f : 1.0f;
        static constexpr double intervals[3][2] = { { 15.0, 8.0 }, { 22.0, 12.0 }, { 33.0, 20.0 } };
        analyzerIntervalMs = intervals[baseOrder - 14][live ? 1 : 0];
    }

    // Needed even when the FFT is kept, since each bin now stands for another frequency. Smoothing
    // writes only below binCount, so the floor set here remains in the upper bins that spectrumAt
    // can still read.
    clearAnalyserRows();
    // Bins up to 30 kHz are displayed. At 96 kHz that is 30000 / 48000 * 16384 = 10240; at 44.1
    // kHz the result exceeds the half length and is clamped to 8192, leaving no out-of-band bins.
    binCount = juce::jlimit (1, fftHalf, (int) std::ceil (30000.0 / (rate / 2.0) * fftHalf));
    powerScratch.resize ((size_t) maxHalf, 0.0);
    for (int lane = 0; lane < 2; ++lane)
    {
        smoothedMagnitude[(size_t) lane].fill (0.0f);
        rawMagnitude[(size_t) lane].fill (0.0f);
    }
}

// Writes the linear magnitudes of the newest fftSize samples to rawOut, and the highest magnitude
// above the displayed bins to outOfBandMax, which serves the silence test.
void DisplayAnalyser::readSpectrumFrame (const AnalysisRing& ring, float* rawOut, float& outOfBandMax)
{
    outOfBandMax = 0.0f;
    if (feedIdle || analyzerFft == nullptr)
    {
        // Zeros rather than the old ring contents let the smoothed levels fall away at the release
        // pace once the feed stops, instead of freezing.
        std::fill (rawOut, rawOut + maxHalf, 0.0f);
        return;
    }

    const int n = fftSize;
    float* time = analyzerFft->timeData();
    // The audio thread advances the write index and the sample counter together, the
    // counter last (with release ordering): the counter gives the end of the newest
    // block without reading the index the audio thread is writing.
    const int write = ring.written.load (std::memory_order_acquire) & AnalysisRing::mask;
    // The mask also wraps negative indices: with write at 100 and n at 16384 the first index is
    // -16284, which lands that far before the ring's end.
    for (int i = 0; i < n; ++i)
        time[i] = ring.samples[(size_t) ((write - n + i) & AnalysisRing::mask)];
    const int windowLength = std::min ((int) analyzerWindow.size(), n);
    for (int i = 0; i < windowLength; ++i)
        time[i] *= analyzerWindow[(size_t) i];
    analyzerFft->forward();

    const auto* bins = analyzerFft->binData();
    const float scale = windowGain / (float) n;
    for (int k = 0; k < binCount; ++k)
        rawOut[k] = std::abs (bins[k]) * scale;
    float highest = 0.0f;
    for (int k = binCount; k < fftHalf; ++k)
        highest = std::max (highest, std::abs (bins[k]));
    outOfBandMax = highest / (float) n;
}

// Moves each smoothed magnitude towards its raw value and writes the decibel level. Returns the
// largest distance found before the move, which updateAnalyzer uses to tell whether the picture is
// still changing. With raw 0.5, smoothed 0.1 and attack 0.25 the new value is 0.2, or about -14
// dB.
float DisplayAnalyser::smoothOverTime (const float* raw, float* smoothed, float* levelOut, float attack, float release) noexcept
{
    float largest = 0.0f;
    for (int k = 0; k < binCount; ++k)
    {
        const float d = raw[k] - smoothed[k];
        largest = std::max (largest, std::abs (d));
        smoothed[k] += d * (d > 0.0f ? attack : release);
        // The small offset keeps the logarithm finite at zero and puts silence at -200 dB. The
        // level is rewritten from the linear state each frame, so the frequency smoothing applied
        // to it afterwards doesn't build up.
        levelOut[k] = std::max (20.0f * std::log10 (smoothed[k] + 1e-10f), -200.0f);
    }
    return largest;
}

void DisplayAnalyser::smoothAcrossFrequency (float* levels) noexcept
{
    float width = 0.0f;
    if (analyzerSmoothing == 1) width = 0.06f;
    else if (analyzerSmoothing == 2) width = 0.13f;
    else if (liveMode) width = 0.016f;
    if (width <= 0.0f)
        return;

    const int count = binCount;
    double* power = powerScratch.data();
    // Averages power, not decibels, so a narrow peak keeps its weight against the quiet bins
    // around it.
    for (int k = 0; k < count; ++k)
        power[k] = std::pow (10.0, (double) levels[k] / 10.0);

    // Two passes of a centred mean whose width grows in proportion to frequency.
    for (int pass = 0; pass < 2; ++pass)
    {
        // Rebuilt for each pass: the means overwrite `power` in place, and reading through the
        // sums keeps already averaged bins out of their neighbours' means.
        prefixSums[0] = 0.0;
        for (int k = 0; k < count; ++k)
            prefixSums[(size_t) k + 1] = prefixSums[(size_t) k] + power[k];
        for (int j = 0; j < count; ++j)
        {
            // At width 0.06, bin 1000 gets a radius of 37 and averages bins 963 to 1037, while
            // bins below 14 round to zero and stay as they are.
            const int r = (int) std::round ((double) j * width * 0.62);
            if (r <= 0)
                continue;
            // Near the ends the window is cut short and the division uses the bins actually
            // covered, so the edges don't sag.
            const int lo = std::max (0, j - r), hi = std::min (count - 1, j + r);
            power[j] = (prefixSums[(size_t) hi + 1] - prefixSums[(size_t) lo]) / (double) (hi - lo + 1);
        }
    }

    for (int k = 0; k < count; ++k)
        levels[k] = (float) std::max (10.0 * std::log10 (power[k] + 1e-30), -200.0);
}

// Level at pixel x on a logarithmic axis from 10 Hz to 25 kHz, taken over the two pixels around x.
// Returns -200 where that span starts at or above nyquist.
float DisplayAnalyser::spectrumAt (const float* levels, float x, double nyquist) const noexcept
{
    const float span = (float) PlotArea::width (model.getWidth());
    auto frequencyOf = [span] (float px)
    {
        const float t = span > 0.0f ? juce::jlimit (0.0f, 1.0f, (px - PlotArea::leftEdge) / span) : 0.0f;
        return 10.0 * std::pow (2500.0, (double) t);
    };
    const int half = std::max (1, fftHalf);
    const double fLo = frequencyOf (x - 1.0f);
    if (fLo >= nyquist)
        return -200.0f;
    const double binLo = fLo / nyquist * half;
    const double binHi = frequencyOf (x + 1.0f) / nyquist * half;
    auto at = [levels, half] (long i) { return levels[std::clamp (i, 0L, (long) half - 1)]; };
    // Low down, several pixels share a bin and interpolation avoids steps; higher up, many bins
    // share a pixel and the highest is taken so that no peak is lost. With a 1000 pixel span at
    // 44.1 kHz, two pixels cover about 0.6 bin at 100 Hz but some 58 bins at 10 kHz.
    if (binHi - binLo <= 1.0)
    {
        const double p = frequencyOf (x) / nyquist * half;
        const long i = (long) std::floor (p);
        const double t = p - (double) i;
        return (float) ((1.0 - t) * at (i) + t * at (i + 1));
    }
    float highest = -200.0f;
    const long from = std::max (0L, (long) std::ceil (binLo)), to = std::min ((long) half - 1, (long) std::floor (binHi));
    for (long i = from; i <= to; ++i)
        highest = std::max (highest, levels[i]);
    return highest;
}

bool DisplayAnalyser::maskFeedWanted() const noexcept
{
    return shared.unmaskPlaced && model.maskOn() && analyzerOn
           && model.processor.analysis.sideChainPresent.load (std::memory_order_relaxed) && ! model.bypassed();
}

bool DisplayAnalyser::updateSaturationFeed (float step)
{
    return saturation.updateSaturationFeed (step);
}
void DisplayAnalyser::updateSaturationDisplay (float step)
{
    saturation.updateSaturationDisplay (step);
}

void DisplayAnalyser::speedCoefficients (float step, float& attack, float& release) const noexcept
{
    const auto& taus = speedTaus[juce::jlimit (0, 3, (int) analyzerSpeed)];
    attack = coefficient (step, taus.attack);
    release = coefficient (step, taus.release);
}

// Lends the overlay this analyser's frequency smoothing, so its rows follow the same width and
// binCount. The callback uses powerScratch and prefixSums and therefore has to run within this
// call's thread.
float DisplayAnalyser::updateUnmaskSpectra (float attack, float release)
{
    return unmask.updateUnmaskSpectra (attack, release, [this] (float* row) { smoothAcrossFrequency (row); });
}

void DisplayAnalyser::resetUnmaskSpectra()
{
    unmask.resetUnmaskSpectra();
}

// Advances everything by `step` seconds and returns whether anything still moves visibly. The
// order matters: peaks, silence and band activity read levels that the smoothing above them has
// just finished.
bool DisplayAnalyser::updateAnalyzer (float step)
{
    auto& focus = animation;
    auto& analysis = model.processor.analysis;
    if (const double rate = model.sampleRate(); rate != analyzerRate)
        configureAnalyzer (rate);

    if (! analyzerOn)
    {
        // Cleared once on switching off, linear state included, so switching on again starts from
        // the floor.
        if (! clearedWhileOff)
        {
            clearAnalyserRows();
            for (auto& row : smoothedMagnitude)
                row.fill (0.0f);
            laneSilent = { false, false };
            clearedWhileOff = true;
        }
        analysis.scViewOn.store (false);
        maskFeedActive = false;
        maskFade = 0.0f;
        focus.selectedBandActivity *= std::exp (-2.0f * step);
        if (focus.selectedBandActivity < 0.002f)
            focus.selectedBandActivity = 0.0f;
        return false;
    }

    clearedWhileOff = false;
    const auto& taus = speedTaus[juce::jlimit (0, 3, (int) analyzerSpeed)];
    const float attack = coefficient (step, taus.attack), release = coefficient (step, taus.release);

    // Idle: the left ring of the chosen source has not moved for a quarter second.
    auto& rings = analyzerPre ? analysis.preRings : analysis.postRings;
    const int generation = rings[2].written.load (std::memory_order_acquire);
    // The two sources count separately, so a switch of source also restarts the idle clock.
    if (generation == lastGeneration && analyzerPre == lastSourcePre)
        idleSeconds += step;
    else
    {
        lastGeneration = generation;
        lastSourcePre = analyzerPre;
        idleSeconds = 0.0f;
    }
    feedIdle = idleSeconds > 0.25f;

    float change = 0.0f;
    auto& raw0 = rawMagnitude[0];
    auto& raw1 = rawMagnitude[1];
    if (model.laneMode == DisplayView::stereo)
    {
        float a = 0.0f, b = 0.0f;
        readSpectrumFrame (rings[2], raw0.data(), a);
        readSpectrumFrame (rings[3], raw1.data(), b);
        outOfBand[0] = std::max (a, b);
        // Root mean square of both channels, so opposite polarity doesn't cancel: 0.4 and 0 give
        // about 0.28. It has to come before the 3D branch, which reuses raw1 for another ring.
        for (int k = 0; k < binCount; ++k)
            raw0[(size_t) k] = std::sqrt ((raw0[(size_t) k] * raw0[(size_t) k] + raw1[(size_t) k] * raw1[(size_t) k]) * 0.5f);
        change = smoothOverTime (raw0.data(), smoothedMagnitude[0].data(), levelDb[0].data(), attack, release);
        smoothAcrossFrequency (levelDb[0].data());
        if (model.is3DActive())
        {
            readSpectrumFrame (rings[1], raw1.data(), outOfBand[1]);
            change = std::max (change, smoothOverTime (raw1.data(), smoothedMagnitude[1].data(), levelDb[1].data(), attack, release));
            smoothAcrossFrequency (levelDb[1].data());
        }
    }
    else
    {
        const int first = model.laneMode == DisplayView::midSide ? 0 : 2;
        readSpectrumFrame (rings[(size_t) first], raw0.data(), outOfBand[0]);
        readSpectrumFrame (rings[(size_t) first + 1], raw1.data(), outOfBand[1]);
        for (int lane = 0; lane < 2; ++lane)
        {
            change = std::max (change, smoothOverTime (rawMagnitude[(size_t) lane].data(), smoothedMagnitude[(size_t) lane].data(),
                                                       levelDb[(size_t) lane].data(), attack, release));
            smoothAcrossFrequency (levelDb[(size_t) lane].data());
        }
    }

    // Masking feed of the Unmask overlay.
    {
        const bool wanted = maskFeedWanted();
        analysis.scViewOn.store (wanted);
        const int maskCount = analysis.scRings[5].written.load (std::memory_order_acquire);
        if (maskCount == maskGeneration)
            maskIdleSeconds += step;
        else
        {
            maskGeneration = maskCount;
            maskIdleSeconds = 0.0f;
        }
        // The request alone isn't enough: the feed counts as active only while its counter has
        // moved within the last quarter second.
        if (wanted && maskIdleSeconds < 0.25f)
        {
            maskFeedActive = true;
            change = std::max (change, updateUnmaskSpectra (attack, release));
        }
        else
        {
            // Reset only on the change from active to inactive, not on every idle frame.
            if (maskFeedActive)
                resetUnmaskSpectra();
            maskFeedActive = false;
        }
        const float target = maskFeedActive ? 1.0f : 0.0f;
        const float before = maskFade;
        maskFade += (target - maskFade) * coefficient (step, target > maskFade ? 0.05f : 0.12f);
        // An exponential approach never quite arrives, so the fade snaps to its target once close.
        if (std::abs (target - maskFade) < 0.004f)
            maskFade = target;
        if (maskFade != before)
            change = std::max (change, 0.001f);
    }

    // Peak lines fall 5.5 dB per second.
    const float fall = 5.5f * step;
    const int peakLanes = model.hasTwoLanes() ? 2 : 1;
    for (int lane = 0; lane < peakLanes; ++lane)
    {
        bool active = false;
        auto& peak = peakDb[(size_t) lane];
        const auto& level = levelDb[(size_t) lane];
        for (int k = 0; k < binCount; ++k)
        {
            const float p = std::max (peak[(size_t) k] - fall, level[(size_t) k]);
            // A peak line counts as active while it stands clear of the level and above -135 dB. A
            // peak at -20 over a level of -30 falls 0.11 dB in a 0.02 second step and stays
            // active.
            active |= p > level[(size_t) k] + 0.05f && p > -135.0f;
            peak[(size_t) k] = std::max (p, -200.0f);
        }
        peakActive[(size_t) lane] = active;
    }
    if (! model.hasTwoLanes())
        peakActive[1] = false;
    if (peakActive[0] || peakActive[1])
        change = std::max (change, 0.001f);

    // Silence
    const float outOfBandFloor = std::pow (10.0f, -7.5f);
    for (int lane = 0; lane < 2; ++lane)
    {
        if (lane == 1 && ! model.hasTwoLanes())
        {
            laneSilent[1] = false;
            continue;
        }
        float highest = -200.0f;
        for (int k = 0; k < binCount; ++k)
            highest = std::max (highest, levelDb[(size_t) lane][(size_t) k]);
        laneSilent[(size_t) lane] = highest < -150.0f && outOfBand[(size_t) lane] < outOfBandFloor;
    }

    // Signal under the focus band
    float target = 0.0f;
    if (const int band = focus.focusBand; band >= 0)
    {
        const int code = model.effectiveBandType (band);
        const float f = std::max (model.nodeFrequency[(size_t) band], 1.0f);
        const float q = widthFollowsQ (code) ? std::max (model.nodeQ[(size_t) band], 0.2f) : 1.0f;
        // Position of the band on the same 10 Hz to 25 kHz logarithmic axis, from 0 to 1; 1 kHz
        // sits at about 0.59.
        const double centre = std::log (f / 10.0) / std::log (2500.0);
        // Half-width on that axis: Q 1 gives 0.1 and Q 4 gives 0.05, with the limits keeping
        // extreme Qs from covering nearly nothing or too much.
        const double s = juce::jlimit (0.035, 0.2, 0.1 * std::sqrt (1.0 / q));
        float highest = -200.0f;
        const double binHz = analyzerRate / 2.0 / (double) fftHalf;
        for (int k = 1; k < binCount; ++k)
        {
            const double fk = k * binHz;
            if (fk < 10.0 || fk > 25000.0)
                continue;
            const double t = std::log (fk / 10.0) / std::log (2500.0);
            double weight;
            if (code == BandShape::lowShelf || code == BandShape::lowCut)
                weight = 1.0 / (1.0 + std::exp ((t - centre) / (0.5 * s)));
            else if (code == BandShape::highShelf || code == BandShape::highCut)
                weight = 1.0 / (1.0 + std::exp ((centre - t) / (0.5 * s)));
            else
                weight = std::exp (-0.5 * ((t - centre) / s) * ((t - centre) / s));
            // The weight only selects bins and doesn't scale their level. The bell shape passes
            // bins within about 1.55 s of the centre, roughly 300 Hz to 3.4 kHz for 1 kHz at Q 1;
            // shelves and cuts pass their whole side plus about 0.42 s beyond the centre.
            if (weight > 0.3)
                highest = std::max (highest, levelDb[0][(size_t) k]);
        }
        // Maps -60 dB to 0 and -40 dB to 1, then eases both ends: -55 dB gives 0.25, which becomes
        // about 0.16.
        const float o = juce::jlimit (0.0f, 1.0f, (highest + 60.0f) / 20.0f);
        target = o * o * (3.0f - 2.0f * o);
    }
    auto& activity = focus.selectedBandActivity;
    activity += (target - activity) * coefficient (step, target > activity ? 0.6f : 1.5f);
    if (activity < 0.002f)
        activity = 0.0f;

    return change > 1e-6f;
}

// Height of a level from 0 to 1, tilted by 4.5 dB per octave around 1 kHz so that falling spectra
// look flatter. The tilted range -125 to -20 dB fills the scale: -20 dB at 1 kHz and -24.5 dB at 2
// kHz both reach 1.
float DisplayAnalyser::spectrumLevel01 (float x, float level) const noexcept
{
    const float span = (float) PlotArea::width (model.getWidth());
    const float t = span > 0.0f ? juce::jlimit (0.0f, 1.0f, (x - PlotArea::leftEdge) / span) : 0.0f;
    const float f = 10.0f * std::pow (2500.0f, t);
    return juce::jlimit (0.0f, 1.0f, (4.5f * std::log2 (f / 1000.0f) + level + 125.0f) / 105.0f);
}

// Uses the first lane only. A full-scale level stops at nine tenths of the height: with bottom and
// height both 400, a level of 0.5 lands at y 220.
float DisplayAnalyser::spectrumY (float x, double nyquist, float bottom, float height) const noexcept
{
    const float level = spectrumAt (levelDb[0].data(), x, nyquist);
    return bottom - spectrumLevel01 (x, level) * height * 0.9f;
}
