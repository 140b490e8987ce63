// The harmonic search: spectrum, floor curve and peaks of one frame, series fitted to the
// peaks, and the sets that follow the notes over time.

#include "editor/eq_display/HarmonicFinder.h"

#include "dsp/eq/RealFft.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace
{
    // Turns blocks of samples into a short list of tracked notes, in stages that share member
    // state. For a frame, analyseFrame leaves peaks in rising frequency, findSeries fits harmonic
    // series to them, and updateSets moves, starts and drops the sets. That order matters: a
    // series holds indexes into peaks, and the next analyseFrame clears that list. A silent frame
    // leaves no peaks, so findSeries finds nothing and the sets age and fade. prepare sizes the
    // spectrum buffers for a sample rate and ends in reset, which forgets the notes.
    constexpr double twoPi = 6.283185307179586476925;

    float clamp01 (float v) noexcept { return std::clamp (v, 0.0f, 1.0f); }

    // Distance in octaves, the same in both directions: 440 and 220 Hz are 1 apart, a semitone is
    // 1/12. Both arguments must be above zero.
    float octavesBetween (float a, float b) noexcept { return std::abs (std::log2 (a / b)); }

    /** Summed strength of the peaks a series matched. */
    float matchedStrength (const HarmonicSeries& s, const std::vector<SpectralPeak>& peaks) noexcept
    {
        float sum = 0.0f;
        // Harmonic numbers index peakFor directly, from 1 to 64; a negative entry marks a harmonic
        // without a peak.
        for (int h = 1; h <= 64; ++h)
            if (const int i = s.peakFor[(size_t) h]; i >= 0)
                sum += peaks[(size_t) i].strength;
        return sum;
    }
}

HarmonicFinder::HarmonicFinder() = default;
HarmonicFinder::~HarmonicFinder() = default;

void HarmonicFinder::prepare (double rate)
{
    // Written as a negation so that NaN takes the default rate too, along with zero and negatives.
    if (! (rate > 0.0))
        rate = 48000.0;
    // The same rate again keeps the tracked sets and the smoothed spectrum; going on would clear
    // them through reset.
    if (rate == sampleRate && fft != nullptr)
        return;

    sampleRate = rate;
    // The transform doubles with the rate class, so the bins keep about the same width: 48000 /
    // 16384, 96000 / 32768 and 192000 / 65536 are all 2.93 Hz. Tolerances counted in bins
    // therefore mean similar frequencies at these rates.
    order = rate <= 50000.0 ? 14 : (rate <= 100000.0 ? 15 : 16);
    n = 1 << order;
    half = n / 2;
    fft = std::make_unique<RealFft> (order);
    std::fill (fft->timeData(), fft->timeData() + n, 0.0f);

    window.assign ((size_t) n, 0.0f);
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double x = twoPi * i / n;
        // Four-term Blackman-Harris window. Its very low side lobes keep a loud partial from
        // leaving false peaks far from its own bin.
        const double w = 0.35875 - 0.48829 * std::cos (x) + 0.14128 * std::cos (2.0 * x) - 0.01168 * std::cos (3.0 * x);
        window[(size_t) i] = (float) w;
        sum += w;
    }
    // Dividing by the window's sum undoes its attenuation, and the 2 restores the half of a real
    // sine's amplitude that lies at negative frequencies. With an unscaled transform, a sine of
    // amplitude 1 on a bin centre reads 0 dB.
    amplitudeFactor = (float) (2.0 / sum);
    level.assign ((size_t) half, -200.0f);
    floorCurve.assign ((size_t) half, -200.0f);
    power.assign ((size_t) half, 0.0f);
    scratch.assign ((size_t) half, 0.0f);
    binWidth = (float) (rate / n);
    topFrequency = (float) std::min (0.45 * rate, 20000.0);

    bands.clear();
    const double sixth = std::pow (2.0, 1.0 / 6.0);
    // Centres are a sixth of an octave apart while a band reaches a sixth to either side, so
    // neighbours overlap. The centres run past topFrequency so that the floor can still be
    // interpolated at the top.
    for (double c = 18.0; c < 1.2 * topFrequency; c *= sixth)
    {
        const double b = c / binWidth;
        int first = (int) std::floor (b / sixth), end = (int) std::ceil (b * sixth);
        // Low bands would hold too few bins for a percentile. At 48 kHz the 18 Hz centre is bin
        // 6.1 and its band only 2 bins wide, so it is widened to -6..18 and then clamped to 1..18.
        if (end - first < 24)
        {
            first = (int) b - 12;
            end = (int) b + 12;
        }
        // Keeps bin 0 out and at least one bin in the band, so the percentile below has a value to
        // pick.
        first = std::clamp (first, 1, half - 2);
        end = std::clamp (end, first + 1, half - 1);
        bands.push_back ({ (float) c, first, end, -200.0f });
    }

    reset();
}

void HarmonicFinder::reset() noexcept
{
    // nextId is left alone, so a set started after a reset does not take the id of an earlier one.
    sets.clear();
    peaks.clear();
    series.clear();
    hasPreviousFrame = false;
}

// The pointer refers into the sets vector. updateSets and reset may move or erase the elements, so
// look the set up again by id after either.
const HarmonicSet* HarmonicFinder::findSet (std::int32_t id) const noexcept
{
    for (const auto& s : sets)
        if (s.id == id)
            return &s;
    return nullptr;
}

// --- One frame --------------------------------------------------------------------------------

void HarmonicFinder::analyseFrame (const float* samples, float t, const HarmonicSettings& settings)
{
    if (fft == nullptr)
        prepare (sampleRate);

    float* time = fft->timeData();
    float largest = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        largest = std::max (largest, std::abs (samples[i]));
        time[i] = samples[i] * window[(size_t) i];
    }
    peaks.clear();
    if (largest < 1e-7f)
    {
        hasPreviousFrame = false;   // silence: the next loud frame starts the smoothing again
        return;
    }

    fft->forward();
    const auto* bins = fft->binData();

    // Smoothing over 50 ms, independent of the frame rate: t = 1/60 s gives a = 0.28. Without a
    // previous frame a is 1, so old contents of power are overwritten, not blended in.
    const float a = hasPreviousFrame ? 1.0f - std::exp (-t / 0.05f) : 1.0f;
    // The highest band ends near 1.2 * 1.12 = 1.35 times topFrequency, so 1.5 times covers the
    // bins that the bands read. Otherwise the floor would mix in levels left from earlier frames.
    const int k = std::min (16 + (int) (1.5f * topFrequency / binWidth), half - 1);
    const float powerFactor = amplitudeFactor * amplitudeFactor;
    for (int i = 0; i < k; ++i)
    {
        // The squared magnitude straight from the bin: no square root to undo.
        const float m2 = std::norm (bins[i]) * powerFactor;
        auto& p = power[(size_t) i];
        p += a * (m2 - p);
        // The small addend stops the level at -240 dB, where an empty bin would give minus
        // infinity.
        level[(size_t) i] = 10.0f * std::log10 (p + 1e-24f);
    }
    hasPreviousFrame = true;

    // The floor curve: the 40th percentile of each sixth-octave band, interpolated.
    for (auto& band : bands)
    {
        const int count = band.end - band.first;
        // nth_element reorders its input, so it works on a copy; level must stay in bin order for
        // the peak search.
        std::copy (level.begin() + band.first, level.begin() + band.end, scratch.begin());
        // Below the median, so that partials filling a good part of a band do not lift its floor.
        // For 24 bins this is index 9, the tenth lowest level.
        const int at = count * 2 / 5;
        std::nth_element (scratch.begin(), scratch.begin() + at, scratch.begin() + count);
        band.level = scratch[(size_t) at];
    }
    const int bandCount = (int) bands.size();
    const float firstCentre = bandCount > 0 ? std::log2 (bands[0].centre) : 0.0f;
    for (int i = 1; i < k; ++i)
    {
        if (bandCount < 2)
        {
            floorCurve[(size_t) i] = bandCount == 1 ? bands[0].level : -200.0f;
            continue;
        }
        // Position counted in bands, six to the octave: 36 Hz is an octave above the first centre
        // of 18 Hz, so m = 6 and band 6 applies exactly. Below the first centre m is negative and
        // the clamps hold the first band's level.
        const float m = 6.0f * (std::log2 ((float) i * binWidth) - firstCentre);
        const int j = std::clamp ((int) std::floor (m), 0, bandCount - 2);
        const float lo = bands[(size_t) j].level, hi = bands[(size_t) j + 1].level;
        floorCurve[(size_t) i] = lo + (hi - lo) * clamp01 (m - (float) j);
    }

    // Peaks: local maxima over five bins, loud enough and standing out of the floor.
    const float u = clamp01 (settings.sensitivity / 100.0f);
    // The required height over the floor falls from 15 dB at sensitivity 0 to 10.5 at 50 and 6 at
    // 100.
    const float threshold = 15.0f - 9.0f * u;
    const int from = std::max (3, (int) std::ceil (25.2f / binWidth));
    // The test reads two bins to either side, so the range stops where i + 2 is still a bin
    // updated in this frame.
    const int to = std::min ((int) (topFrequency / binWidth), k - 3);
    const float* lv = level.data();
    for (int i = from; i <= to; ++i)
    {
        const float c = lv[i];
        // Strict on the left and loose on the right, so a flat top gives one peak, not two or
        // none: in 3, 5, 5, 3 only the first 5 passes.
        if (c < settings.floorDb || ! (c > lv[i - 1]) || c < lv[i + 1] || c < lv[i - 2] || c < lv[i + 2])
            continue;
        const float prominence = c - floorCurve[(size_t) i];
        if (prominence < threshold)
            continue;
        const float l = lv[i - 1], r = lv[i + 1];
        const float e = l - 2.0f * c + r;
        // A parabola through the three levels places the peak between bins. With l = -22, c = -20
        // and r = -21, e is -3, the offset 0.17 bin and the level -19.96. The half-bin limit also
        // keeps the peaks in rising order.
        const float offset = e < 0.0f ? std::clamp (0.5f * (l - r) / e, -0.5f, 0.5f) : 0.0f;
        peaks.push_back ({ ((float) i + offset) * binWidth, c - 0.25f * (l - r) * offset, prominence, 0.0f, 0.0f });
    }

    if (peaks.empty())
        return;
    float loudest = -1.0e30f;
    for (const auto& p : peaks)
        loudest = std::max (loudest, p.level);
    for (auto& p : peaks)
    {
        // Level counts from 0.3 to 1 over the 50 dB below the loudest peak, times the prominence
        // up to 30 dB. A peak 25 dB down with 15 dB prominence gets (0.3 + 0.35) * 0.5 = 0.325.
        p.strength = (0.3f + 0.7f * clamp01 ((p.level - loudest) / 50.0f + 1.0f)) * clamp01 (p.prominence / 30.0f);
        // remaining is the share no series has claimed yet. findSeries lowers it, while strength
        // keeps its value for comparison.
        p.remaining = p.strength;
    }
    if ((int) peaks.size() > maxPeaks)
    {
        std::nth_element (peaks.begin(), peaks.begin() + (maxPeaks - 1), peaks.end(),
                          [] (const SpectralPeak& x, const SpectralPeak& y) { return x.strength > y.strength; });
        peaks.resize ((size_t) maxPeaks);
        // The selection by strength scrambles the list, and nearestPeakFrom needs it in rising
        // frequency.
        std::sort (peaks.begin(), peaks.end(), [] (const SpectralPeak& x, const SpectralPeak& y) { return x.frequency < y.frequency; });
    }
}

// above is a cursor the caller keeps between calls: it ends at the first peak not below f, so
// queries in rising order take few steps. Any start value works, as it is clamped and can walk
// back. With peaks at 100, 200 and 300, f = 210 leaves above = 2 and returns 1; a tie goes to the
// lower peak. An empty list gives -1, so callers make sure there are peaks before they index with
// the result.
int HarmonicFinder::nearestPeakFrom (float f, int& above) const noexcept
{
    const int count = (int) peaks.size();
    if (count == 0)
        return -1;
    int a = std::clamp (above, 0, count);
    while (a > 0 && ! (peaks[(size_t) a - 1].frequency < f))
        --a;
    while (a < count && peaks[(size_t) a].frequency < f)
        ++a;
    above = a;
    if (a == 0)
        return 0;
    if (a == count)
        return count - 1;
    const float dLow = f - peaks[(size_t) a - 1].frequency, dHigh = peaks[(size_t) a].frequency - f;
    return dHigh < dLow ? a : a - 1;
}

// --- Series -----------------------------------------------------------------------------------

HarmonicSeries HarmonicFinder::fitSeries (float f0, bool oddOnly) const
{
    return fitSeries (f0, oddOnly, nullptr, nullptr);
}

// Climbs the harmonics of f0, matching the nearest peak to each and refining the fundamental on
// the way. score rates the pattern by peak prominence, energy sums the unclaimed strength, and
// total, which ranks the fits, combines both. record and terms receive what rescore needs to
// repeat the energy part alone. An early return leaves record untouched, so the caller fills it
// with defaults first.
HarmonicSeries HarmonicFinder::fitSeries (float f0, bool oddOnly, FitRecord* record, std::vector<EnergyTerm>* terms) const
{
    HarmonicSeries s;
    s.oddOnly = oddOnly;
    s.fundamental = f0;
    if (peaks.empty() || ! (f0 > 0.0f))
        return s;

    // Both gaps allow three tries after the last match (1, 2, 3 or 2, 4, 6 further on), so two
    // harmonics missing in a row are bridged and a third ends the climb.
    const int step = oddOnly ? 2 : 1, gap = oddOnly ? 6 : 3;
    const float lo = 0.97f * f0, hi = 1.03f * f0;
    float x = f0;
    int last = 0, first = 0;
    double energy = 0.0, scoreSum = 0.0, sumA = 0.0, sumB = 0.0;
    int above = 0;
    for (int h = 1; h <= 64 && (float) h * x <= topFrequency && h - last <= gap; h += step)
    {
        const float e = (float) h * x;
        const int i = nearestPeakFrom (e, above);
        const auto& p = peaks[(size_t) i];
        // 0.8 percent of the harmonic's frequency, at least 1.25 bins, at most 0.22 of the
        // spacing. For x = 100 Hz, harmonic 10 gets 8 Hz; harmonic 40 would get 32 but is held to
        // 22, so a neighbouring harmonic's peak cannot count.
        const float tol = std::min (0.22f * x, std::max (0.008f * e, 1.25f * binWidth));
        if (std::abs (p.frequency - e) > tol)
            continue;
        s.peakFor[(size_t) h] = i;
        const float d = (p.frequency - e) / tol;
        // A peak right on the harmonic weighs 1, one at the edge of the tolerance 0.5.
        const double weight = 1.0 - 0.5 * d * d;
        energy += weight * p.remaining;
        if (terms != nullptr)
            terms->push_back ({ i, weight });
        // Higher harmonics count for less: the divisor is 1 for the first and 2.5 for the
        // eleventh.
        scoreSum += weight * (0.5 + 0.5 * clamp01 (p.prominence / 20.0f)) / (1.0 + 0.15 * (h - 1));
        sumA += (double) h * h * p.strength;
        sumB += (double) h * p.frequency * p.strength;
        ++s.matched;
        last = h;
        if (first == 0)
            first = h;
        // Least-squares fundamental, weighted by strength: the sum of h * f over the sum of h * h.
        // Equal peaks at 101 and 203 Hz give (101 + 406) / 5 = 101.4. This lets high harmonics be
        // found despite a coarse f0, and the 3 percent limits stop the fit from drifting to
        // another note.
        if (s.matched >= 2 && sumA > 0.0)
            x = std::clamp ((float) (sumB / sumA), lo, hi);
    }
    if (s.matched == 0)
        return s;

    double norm = 0.0;
    // The norm includes the missed harmonics up to the last match, so holes lower the score. The
    // power below then discounts short series: one match keeps 0.5 of it, two 0.75, three 0.875.
    for (int h = 1; h <= last; h += step)
        norm += 1.0 / (1.0 + 0.15 * (h - 1));
    double score = scoreSum / norm * (1.0 - std::pow (0.5, s.matched));
    const bool noFirst = s.peakFor[1] < 0;
    if (noFirst)
        score *= 0.85;
    if (oddOnly)
        score *= 0.92;

    // Peaks halfway between the harmonics speak against the series.
    float between = 0.0f;
    above = 0;
    // A candidate an octave too high shows up here: for a 100 Hz tone fitted at 200, the peaks at
    // 300 and 500 lie halfway between harmonics. If they are as strong as the matched ones, spread
    // falls to 0.2.
    for (int j = 1; j <= last - 1 && ((float) j + 0.5f) * x <= topFrequency; ++j)
    {
        const float e = ((float) j + 0.5f) * x;
        const auto& p = peaks[(size_t) nearestPeakFrom (e, above)];
        if (std::abs (p.frequency - e) <= std::min (0.15f * x, std::max (0.008f * e, 1.25f * binWidth)))
            between += p.strength;
    }
    const float own = matchedStrength (s, peaks);

    s.fundamental = x;
    s.score = (float) score;
    s.energy = (float) energy;
    const double spread = own > 0.0f ? 1.0 - 0.8 * std::min (between / own, 1.0f) : 1.0;
    // A candidate at a third of the real note first matches at harmonic 3. Its total becomes 0,
    // and findSeries accepts only totals above 0.
    const bool lateFirst = first > (oddOnly ? 3 : 2);
    double total = score * score * energy * spread;
    if (noFirst)
        total *= 0.5;
    if (lateFirst)
        total = 0.0;
    s.total = (float) total;
    if (record != nullptr)
    {
        record->score = score;
        record->spread = spread;
        record->noFirst = noFirst;
        record->lateFirst = lateFirst;
    }
    return s;
}

// Valid only while the peaks keep their order and just their remaining shares have changed since
// the fit; score and spread do not depend on those and are reused.
void HarmonicFinder::rescore (FitRecord& r) const noexcept
{
    // The same sums as the fit's, in the same order, so the result is the same to the bit.
    double energy = 0.0;
    for (auto t = r.termsBegin; t < r.termsEnd; ++t)
        energy += energyTerms[(size_t) t].weight * peaks[(size_t) energyTerms[(size_t) t].peak].remaining;
    r.fit.energy = (float) energy;
    double total = r.score * r.score * energy * r.spread;
    if (r.noFirst)
        total *= 0.5;
    if (r.lateFirst)
        total = 0.0;
    r.fit.total = (float) total;
}

void HarmonicFinder::findSeries (const HarmonicSettings& settings)
{
    series.clear();
    candidates.clear();
    if (peaks.size() < 2)
        return;

    const float u = clamp01 (settings.sensitivity / 100.0f);
    // At sensitivity 50 a series needs 3 matches, a score of 0.65 and an energy of 0.675.
    const int leastCount = u >= 0.75f ? 2 : (u >= 0.35f ? 3 : 4);
    const float leastScore = 0.8f - 0.3f * u, leastEnergy = 1.0f - 0.65f * u;

    // Candidates: the strongest peaks and their integer fractions.
    std::vector<int> strongest ((size_t) peaks.size());
    std::iota (strongest.begin(), strongest.end(), 0);
    const int take = std::min (30, (int) strongest.size());
    std::partial_sort (strongest.begin(), strongest.begin() + take, strongest.end(),
                       [this] (int a, int b) { return peaks[(size_t) a].strength > peaks[(size_t) b].strength; });
    for (int i = 0; i < take; ++i)
        for (int d = 1; d <= 8; ++d)
        {
            const float q = peaks[(size_t) strongest[(size_t) i]].frequency / (float) d;
            if (q >= 28.0f && q <= 4200.0f && q >= 6.0f * binWidth)
                candidates.push_back (q);
        }
    std::sort (candidates.begin(), candidates.end());
    size_t kept = 0;
    // Of sorted candidates within 0.3 percent of the last kept one, only that one stays.
    // Compacting in place works because kept does not pass i.
    for (size_t i = 0; i < candidates.size(); ++i)
        if (kept == 0 || candidates[i] >= 1.003f * candidates[kept - 1])
            candidates[kept++] = candidates[i];
    candidates.resize (kept);

    // Each candidate is fitted once; the later passes only score the fits again, as the
    // peaks that earlier winners claimed count for less.
    fitRecords.resize (candidates.size() * 2);
    energyTerms.clear();
    for (int pass = 0; pass < maxSeries; ++pass)
    {
        HarmonicSeries best;
        bool found = false;
        for (size_t ci = 0; ci < candidates.size(); ++ci)
        {
            const float c = candidates[ci];
            // Skips candidates within about a third of a semitone of a series already found.
            // series is empty in pass 0, so none is skipped there and each record is filled before
            // rescore reads it.
            const bool known = std::any_of (series.begin(), series.end(),
                                            [c] (const HarmonicSeries& s) { return octavesBetween (c, s.fundamental) < 0.03f; });
            if (known)
                continue;
            for (const bool odd : { false, true })
            {
                auto& record = fitRecords[ci * 2 + (odd ? 1 : 0)];
                if (pass == 0)
                {
                    record.score = 0.0;   // what an empty fit keeps: it scores nothing again
                    record.spread = 1.0;
                    record.noFirst = record.lateFirst = false;
                    // Terms are stored as index ranges, not pointers, because energyTerms may move
                    // as later fits append to it.
                    record.termsBegin = (std::int32_t) energyTerms.size();
                    record.fit = fitSeries (c, odd, &record, &energyTerms);
                    record.termsEnd = (std::int32_t) energyTerms.size();
                }
                else
                    rescore (record);
                const auto& fit = record.fit;
                // A later series must still have 45 percent of its strength unclaimed. Claimed
                // peaks keep only a fifth, so one built entirely on the peaks of earlier winners
                // fails.
                if (fit.total > (found ? best.total : 0.0f) && fit.matched >= leastCount && fit.score >= leastScore
                    && fit.energy >= leastEnergy && (pass == 0 || fit.energy >= 0.45f * matchedStrength (fit, peaks)))
                {
                    best = fit;
                    found = true;
                }
            }
        }
        if (! found)
            break;

        // The winner claims its peaks and those near its unmatched harmonics.
        const int step = best.oddOnly ? 2 : 1;
        const float f = best.fundamental;
        for (int h = 1; h <= 64; ++h)
            if (const int i = best.peakFor[(size_t) h]; i >= 0)
                peaks[(size_t) i].remaining *= 0.2f;
        int above = 0;
        for (int h = 1; (float) h * f <= topFrequency; h += step)
        {
            // Matched harmonics were reduced in the loop above and must not be reduced twice.
            // peakFor ends at 64, so the index is checked first.
            if (h <= 64 && best.peakFor[(size_t) h] >= 0)
                continue;
            const float e = (float) h * f;
            auto& p = peaks[(size_t) nearestPeakFrom (e, above)];
            if (std::abs (p.frequency - e) <= std::min (0.15f * f, std::max (0.008f * e, 1.25f * binWidth)))
                p.remaining *= 0.2f;
        }
        series.push_back (best);
    }
}

// --- Sets -------------------------------------------------------------------------------------

void HarmonicFinder::updateSets (float t, const HarmonicSettings& settings)
{
    const float b = clamp01 (settings.smoothing / 100.0f);
    // All rates grow with the smoothing setting: from 0 to 100 the time constants go from 0.018 to
    // 0.258 s for follow, 0.032 to 0.392 s for smooth and 0.09 to 0.99 s for decay. The
    // exponentials make them independent of the frame rate. They are kept as members for
    // updateSet.
    const float c = 0.6f * std::pow (b, 1.5f) + 0.02f;
    stepT = t;
    follow = 1.0f - std::exp (-t / (0.4f * c + 0.01f));
    smooth = 1.0f - std::exp (-t / (0.6f * c + 0.02f));
    decay = 1.0f - std::exp (-t / (1.5f * c + 0.06f));
    hold = 0.6f * b + 0.15f;
    most = std::clamp (settings.mostHarmonics, 2, 32);

    // 1. Nearest pairs first, within a semitone.
    const size_t setCount = sets.size();
    std::vector<int> setFor (series.size(), -1), seriesFor (setCount, -1);
    // A turn pairs the closest free series and set, so neither is used twice and a near match is
    // not lost to one that merely comes earlier in the list. With sets at 440 and 450 Hz, a series
    // at 448 joins 450.
    for (;;)
    {
        float bestDistance = 1.0f / 12.0f;
        int bs = -1, bt = -1;
        for (size_t s = 0; s < series.size(); ++s)
        {
            if (setFor[s] >= 0)
                continue;
            for (size_t k = 0; k < setCount; ++k)
                if (seriesFor[k] < 0)
                    if (const float d = octavesBetween (series[s].fundamental, sets[k].fundamental); d < bestDistance)
                    {
                        bestDistance = d;
                        bs = (int) s;
                        bt = (int) k;
                    }
        }
        if (bs < 0)
            break;
        setFor[(size_t) bs] = bt;
        seriesFor[(size_t) bt] = bs;
    }

    // 2. Sets without a note age, and past the hold they decay.
    for (size_t k = 0; k < setCount; ++k)
    {
        if (seriesFor[k] >= 0)
            continue;
        auto& set = sets[k];
        set.age += t;
        // Within the hold a set keeps its confidence, so a short dropout of the note does not show
        // as a fade.
        if (isPinned (set.id) || set.age <= hold)
            continue;
        set.confidence *= 1.0f - decay;
        for (int h = 1; h <= 32; ++h)
            set.slots[(size_t) h].confidence *= 1.0f - decay;
    }

    // 3. Matched series move their sets; the others start new ones.
    for (size_t s = 0; s < series.size(); ++s)
    {
        if (setFor[s] >= 0)
        {
            updateSet (sets[(size_t) setFor[s]], series[s], false);
            continue;
        }
        // Goes on instead of stopping, because a later series may still belong to an existing set.
        // New sets are appended, so the indexes in setFor stay right; erasing waits until this
        // loop is done.
        if ((int) sets.size() >= maxSets)
            continue;
        HarmonicSet set;
        // The id comes first, since updateSet asks isPinned about it.
        set.id = ++nextId;
        set.fundamental = series[s].fundamental;
        updateSet (set, series[s], true);
        set.confidence = smooth;
        for (auto& slot : set.slots)
            slot.confidence = std::min (slot.confidence, smooth);
        sets.push_back (set);
    }

    // 4. Faded sets go, unless the pointer holds them.
    sets.erase (std::remove_if (sets.begin(), sets.end(),
                                [this] (const HarmonicSet& s) { return s.confidence < 0.02f && ! isPinned (s.id); }),
                sets.end());

    // 5. Two sets on one note become one.
    for (bool merged = true; merged;)
    {
        merged = false;
        for (size_t i = 0; i < sets.size() && ! merged; ++i)
            for (size_t j = i + 1; j < sets.size() && ! merged; ++j)
            {
                // Sets can drift together after pairing. Closer than a quarter of a semitone, the
                // pinned one stays, or the more confident if both or neither are pinned.
                if (octavesBetween (sets[i].fundamental, sets[j].fundamental) >= 1.0f / 48.0f)
                    continue;
                const bool pi = isPinned (sets[i].id), pj = isPinned (sets[j].id);
                const bool keepI = pi != pj ? pi : sets[i].confidence >= sets[j].confidence;
                // Erasing shifts the indexes, so the scan starts over after a merge. It ends
                // because a merge removes one set.
                sets.erase (sets.begin() + (std::ptrdiff_t) (keepI ? j : i));
                merged = true;
            }
    }
}

// Moves a set towards its matched series. While the set is pinned, its fundamental and its visible
// slots' frequencies hold still, but levels and confidence go on following.
void HarmonicFinder::updateSet (HarmonicSet& set, const HarmonicSeries& s, bool isNew)
{
    const bool pinnedSet = isPinned (set.id);
    if (isNew)
        set.fundamental = s.fundamental;
    else if (! pinnedSet && set.fundamental > 0.0f)
    {
        const float ratio = s.fundamental / set.fundamental;
        // Gliding by a power of the ratio moves evenly in pitch. Jumps over 0.04 octave go at
        // double speed: with follow at 0.25, 440 to 466 Hz is 0.083 octave, so k is 0.5 and the
        // set lands on 452.8.
        const float k = std::abs (std::log2 (ratio)) > 0.04f ? std::min (2.0f * follow, 1.0f) : follow;
        set.fundamental *= std::pow (ratio, k);
    }
    set.clarity = isNew ? s.score : set.clarity + smooth * (s.score - set.clarity);
    set.confidence += smooth * (1.0f - set.confidence);
    set.age = 0.0f;
    set.oddOnly = s.oddOnly;

    for (int h = 1; h <= 32; ++h)
    {
        auto& slot = set.slots[(size_t) h];
        const int i = s.peakFor[(size_t) h];
        if (h > most || i < 0)
        {
            // An empty or faded slot waits at its calculated frequency; one still visible stays
            // where its peak was last seen.
            if (! (slot.frequency > 0.0f) || slot.confidence < 0.02f)
                slot.frequency = (float) h * set.fundamental;
            slot.age += stepT;
            if (h > most)
                slot.confidence = 0.0f;
            else if (! pinnedSet && slot.age > hold)
                slot.confidence *= 1.0f - decay;
            // Decay alone would approach zero without reaching it, so the tail is cut off here.
            if (slot.confidence < 0.005f)
                slot.confidence = 0.0f;
            continue;
        }
        const auto& p = peaks[(size_t) i];
        // A slot that is barely visible jumps to its new peak, because gliding there from an
        // outdated place would show a movement that did not happen.
        if (slot.confidence < 0.05f || ! (slot.frequency > 0.0f))
        {
            slot.frequency = p.frequency;
            slot.level = p.level;
        }
        else
        {
            if (! pinnedSet)
                slot.frequency *= std::pow (p.frequency / slot.frequency, follow);
            slot.level += smooth * (p.level - slot.level);
        }
        slot.age = 0.0f;
        slot.confidence += smooth * (1.0f - slot.confidence);
    }
    // confirmed is only ever set here, not cleared, so a note that fades later remains confirmed.
    if (set.confidence > 0.5f)
        set.confirmed = true;
}
