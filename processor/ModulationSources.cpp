/*
 * Measures the audio's level, tonality, stereo correlation and side share, and turns source values
 * into the sums that links add to knobs. sumLinks uses modSources as they stand, so sources must
 * be written before it runs, and publish copies both tables to atomics afterwards. The meters do
 * not write to the matrix: they return their result or leave it in a field for the caller. Their
 * running state carries over from block to block until reset.
 */
#include "processor/ModulationSources.h"
#include "processor/SampleKernels.h"
#include "dsp/eq/CookbookPass.h"

#include <cmath>
#include <cstdint>
#include <cstring>

void ModulationMatrix::sumLinks (const links::DecodedLinks& decoded) noexcept
{
    const int count = juce::jlimit (0, links::maxLinks, decoded.count);
    // With no links now and sums already 0, clearing the whole table again would be wasted work.
    if (count == 0 && linkSumsClear)
        return;

    for (auto& row : linkSums)
        for (auto& v : row)
            v = 0.0f;
    linkSumsClear = count == 0;

    for (int i = 0; i < count; ++i)
    {
        const auto& l = decoded.links[(size_t) i];
        // Unknown kinds are skipped, since they would index outside the tables.
        if (l.out < 0 || l.out >= modsource::count || l.in < 0 || l.in >= modtarget::count)
            continue;
        // Any row outside 0..99 means the global row, for source and target alike.
        const int sourceRow = l.sb < 0 || l.sb >= globalRow ? globalRow : l.sb;
        const int targetRow = l.db < 0 || l.db >= globalRow ? globalRow : l.db;
        // Links to the same knob add up: a source of 0.5 with amount 0.4 contributes 0.2. The sums
        // never feed back into the sources, so link order does not decide what a link reads.
        linkSums[targetRow][l.in] += modSources[sourceRow][l.out] * l.amt;
    }
}

namespace
{
    /** Whether every value's bits are 0 (a -0 counts as a value to publish). */
    bool allZero (const float* v, int count) noexcept
    {
        std::uint32_t bits = 0;
        int i = 0;
       #if defined(__SSE2__)
        __m128i any = _mm_setzero_si128();
        for (; i + 4 <= count; i += 4)
            any = _mm_or_si128 (any, _mm_loadu_si128 (reinterpret_cast<const __m128i*> (v + i)));
        // A mask of 0xffff means all 16 bytes compared equal to zero, so no value seen so far has
        // a bit set.
        if (_mm_movemask_epi8 (_mm_cmpeq_epi32 (any, _mm_setzero_si128())) != 0xffff)
            return false;
       #endif
        // Takes the values left over after the groups of four, or all of them without SSE2.
        for (; i < count; ++i)
        {
            std::uint32_t b;
            std::memcpy (&b, v + i, sizeof b);
            bits |= b;
        }
        return bits == 0;
    }
}

void ModulationMatrix::publish() noexcept
{
    // Most blocks leave every band row at 0: one pass over the band rows' sources tells,
    // and then only the rows not yet published as 0 are looked at one by one.
    const bool bandRowsZero = linkSumsClear && allZero (modSources[0], globalRow * modsource::count);
    for (int r = 0; r < numRows; ++r)
    {
        if (bandRowsZero && r < globalRow && rowPublishedZero[r])
            continue;
        const bool zero = allZero (modSources[r], modsource::count) && (linkSumsClear || allZero (linkSums[r], modtarget::count));
        // A row that has just become 0 is still stored once, because its flag is false from the
        // last time; it is skipped only after that. Without that store the editor would keep
        // showing the old values.
        if (zero && rowPublishedZero[r])
            continue;
        rowPublishedZero[r] = zero;
        for (int k = 0; k < modsource::count; ++k)
            publishedSources[r][k].store (modSources[r][k], std::memory_order_relaxed);
        for (int k = 0; k < modtarget::count; ++k)
            publishedLinkSums[r][k].store (linkSums[r][k], std::memory_order_relaxed);
    }
}

//==============================================================================
namespace
{
    /** Second-order Butterworth sections of the follower (Q = 1/sqrt 2). */
    EnvelopeFollower::Section designButterworth (bool highPass, double frequency, double rate) noexcept
    {
        return designCookbookPassFloat (EnvelopeFollower::Section {}, highPass, rate, frequency, 1.0 / std::sqrt (2.0));
    }

    void guardState (EnvelopeFollower::State& s) noexcept
    {
        // Written as a negated "all small" test so that NaN fails it too. A NaN left in the state
        // would feed back through the section for good.
        if (! (std::abs (s.y1) < 1.0e10f && std::abs (s.y2) < 1.0e10f && std::abs (s.x1) < 1.0e10f && std::abs (s.x2) < 1.0e10f))
            s = {};
    }
}

void EnvelopeFollower::reset() noexcept
{
    // -1 lies outside the 20..20000 limits, so both filters look changed. designFilters compares
    // frequencies only, so a new sample rate reaches an unchanged filter only through this reset.
    lastHighPassHz = lastLowPassHz = -1.0f;
    for (auto& channel : states)
        for (auto& s : channel)
            s = {};
    envFast = envSlow = 0.0;
    envTable.fill (0.0f);
    envLevelNorm.store (0.0f, std::memory_order_relaxed);
    envLevelDb.store (-120.0f, std::memory_order_relaxed);
}

void EnvelopeFollower::designFilters (double sampleRate, const EnvelopeSettings& settings) noexcept
{
    const double rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    float lo = juce::jlimit (20.0f, 20000.0f, settings.lowHz);
    float hi = juce::jlimit (20.0f, 20000.0f, settings.highHz);
    if (lo > hi)
        std::swap (lo, hi);

    if (lo != lastHighPassHz)
    {
        // The corner is held below Nyquist: at 44100 Hz the cap is 19845 Hz.
        highPass = designButterworth (true, juce::jmin ((double) lo, 0.45 * rate), rate);
        lastHighPassHz = lo;
    }
    if (hi != lastLowPassHz)
    {
        lowPass = designButterworth (false, juce::jmin ((double) hi, 0.45 * rate), rate);
        lastLowPassHz = hi;
    }
}

float EnvelopeFollower::process (const float* const* channels, int numChannels, int numSamples, double sampleRate,
                                 const EnvelopeSettings& settings) noexcept
{
    const double rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    float lo = juce::jlimit (20.0f, 20000.0f, settings.lowHz);
    float hi = juce::jlimit (20.0f, 20000.0f, settings.highHz);
    if (lo > hi)
        std::swap (lo, hi);
    // A stage is bypassed when its corner sits at the end of the range, or for the low pass when
    // it reaches 0.45 of the rate, so full-range settings leave the signal unfiltered.
    const bool useLow = hi < 19900.0f && 0.45 * rate > hi;
    const bool useHigh = lo > 20.5f;
    designFilters (sampleRate, settings);

    // One-pole factor per sample: 10 ms at 48000 Hz gives exp(-1/480), about 0.998. The minimum
    // times keep the divisor above zero.
    const double a = std::exp (-1.0 / (juce::jmax (settings.attackMs, 0.5f) * 0.001 * rate));
    const double r = std::exp (-1.0 / (juce::jmax (settings.releaseMs, 5.0f) * 0.001 * rate));
    // Higher sensitivity lowers the floor: 0 gives -48 dB, 50 gives -66 and 100 gives -84. The
    // normalised level runs over the 48 dB above it, so at 50 it reaches 1 at -18 dB.
    const double floorDb = -48.0 - 0.36 * juce::jlimit (0.0f, 100.0f, settings.sensitivity);
    const int channelCount = juce::jlimit (0, 2, numChannels);

    auto normalised = [floorDb] (double energy)
    {
        // Doubling the mean square puts a full-scale sine at 0 dB. The small constant keeps the
        // logarithm finite and makes silence read -120 dB.
        return (float) juce::jlimit (0.0, 1.0, (10.0 * std::log10 (2.0 * energy + 1.0e-12) - floorDb) / 48.0);
    };

    for (int i = 0; i < numSamples; ++i)
    {
        // Taken before the sample is processed, so entry 0 is the level the previous block ended
        // on. The 512 entries cover 8192 samples; later sub-blocks read the last entry.
        if ((i & 15) == 0 && i < tableSize * 16)
            envTable[(size_t) (i / 16)] = normalised (envSlow);

        double power = 0.0;
        for (int c = 0; c < channelCount; ++c)
        {
            float x = channels[c][i];
            if (useHigh)
                x = df1Step (highPass, states[c][0], x);
            if (useLow)
                x = df1Step (lowPass, states[c][1], x);
            power += (double) x * x;
        }
        if (channelCount > 0)
            power /= channelCount;

        envFast = a * envFast + (1.0 - a) * power;
        // Rises pass straight through from envFast, which already has the attack; only falls are
        // slowed by the release.
        envSlow = envFast >= envSlow ? envFast : envFast + (envSlow - envFast) * r;
    }

    // The negated test clears NaN as well as values small enough to decay into slow denormals.
    if (! (envFast >= 1.0e-14)) envFast = 0.0;
    if (! (envSlow >= 1.0e-14)) envSlow = 0.0;
    for (auto& channel : states)
        for (auto& s : channel)
            guardState (s);

    const float levelDb = (float) (10.0 * std::log10 (2.0 * envSlow + 1.0e-12));
    envLevelDb.store (levelDb, std::memory_order_relaxed);
    envLevelNorm.store (normalised (envSlow), std::memory_order_relaxed);
    return levelDb;
}

//==============================================================================
TonalityDetector::TonalityDetector()
    : tonalityFrame ((size_t) frameSize, 0.0f), tonalitySpectrum ((size_t) frameSize * 2, 0.0f)
{
}

void TonalityDetector::reset() noexcept
{
    tonalityFill = 0;
    tonality = 0.0f;
    std::fill (tonalityFrame.begin(), tonalityFrame.end(), 0.0f);
}

void TonalityDetector::process (const float* left, const float* right, int numSamples, double sampleRate) noexcept
{
    if ((int) tonalityFrame.size() < frameSize || (int) tonalitySpectrum.size() < 2 * frameSize || left == nullptr)
        return;

    const double rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    for (int i = 0; i < numSamples; ++i)
    {
        tonalityFrame[(size_t) tonalityFill] = right != nullptr ? (left[i] + right[i]) * 0.5f : left[i];
        // Frames do not overlap, and the fill count carries over between blocks, so a call may
        // finish no frame or several. At 48000 Hz tonality is updated about every 21 ms.
        if (++tonalityFill < frameSize)
            continue;

        tonalityFill = 0;
        for (int j = 0; j < frameSize; ++j)
        {
            const double w = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * j / frameSize);
            tonalitySpectrum[(size_t) j] = (float) (tonalityFrame[(size_t) j] * w);
        }
        // JUCE's in-place transform needs a buffer of twice the frame size, though only the first
        // half holds input.
        std::fill (tonalitySpectrum.begin() + frameSize, tonalitySpectrum.end(), 0.0f);
        fft.performFrequencyOnlyForwardTransform (tonalitySpectrum.data());

        // A bin is rate / 1024 wide, so 51200 and 12288000 are 50 Hz and 12 kHz times 1024. At
        // 48000 Hz this gives bins 1 to 256; DC is always left out.
        const int first = juce::jmax (1, (int) (51200.0 / rate));
        const int last = juce::jmin (511, (int) (12288000.0 / rate));
        double sumLog = 0.0, sumPower = 0.0;
        int count = 0;
        for (int j = first; j <= last; ++j)
        {
            const double m = tonalitySpectrum[(size_t) j];
            // The added constant keeps the logarithm finite for an empty bin.
            const double power = m * m + 1.0e-20;
            sumLog += std::log (power);
            sumPower += power;
            ++count;
        }

        float raw = 0.0f;
        if (count > 0)
        {
            const double meanPower = sumPower / count;
            if (meanPower > 1.0e-9)
            {
                // Geometric mean over arithmetic mean: near 1 for an even spectrum, near 0 when a
                // few peaks dominate. A flatness of 0.28 gives raw 0.5, and 0.56 or more gives 0.
                const double flatness = std::exp (sumLog / count) / meanPower;
                raw = (float) juce::jlimit (0.0, 1.0, 1.0 - flatness / 0.56);
            }
        }

        // Rises take 70 % of the gap per frame. Falls use a 0.3 s time constant, about 7 % per
        // frame at 48000 Hz.
        const float step = raw > tonality ? 0.7f : (float) (1.0 - std::exp (-(frameSize / rate) / 0.3));
        tonality += step * (raw - tonality);
        if (! std::isfinite (tonality))
            tonality = 0.0f;
    }
}

//==============================================================================
float CorrelationMeter::process (const float* left, const float* right, int numChannels, int numSamples,
                                 double sampleRate, bool wanted, float previous) noexcept
{
    if (! wanted)
    {
        // Dropping the sums means a later restart does not mix in audio from before the pause.
        reset();
        return 0.0f;
    }
    if (numChannels < 2)
        return 1.0f;

    const double c = std::exp (-1.0 / (0.15 * sampleRate));
    for (int i = 0; i < numSamples; ++i)
    {
        // A non-finite sample counts as 0, since the recursive sums would never get rid of it.
        const double l = std::isfinite (left[i]) ? left[i] : 0.0;
        const double r = std::isfinite (right[i]) ? right[i] : 0.0;
        corrLeftEnergy = c * corrLeftEnergy + l * l;
        corrRightEnergy = c * corrRightEnergy + r * r;
        corrCross = c * corrCross + l * r;
    }
    // Dividing by both energies cancels the level: equal channels give 1, inverted ones -1. If
    // either channel is nearly silent the quotient means little, so the previous value is held.
    if (corrLeftEnergy > 1.0e-9 && corrRightEnergy > 1.0e-9)
        return (float) juce::jlimit (-1.0, 1.0, corrCross / std::sqrt (corrLeftEnergy * corrRightEnergy));
    return previous;
}

void WidthMeter::process (const float* left, const float* right, int numSamples, double sampleRate) noexcept
{
    double midEnergy = 0.0, sideEnergy = 0.0;
    samplekernels::midSideEnergies (left, right, numSamples, midEnergy, sideEnergy);
    const double total = midEnergy + sideEnergy;
    // The weight grows with the block length, so the 50 ms smoothing hardly depends on block size:
    // 480 samples at 48000 Hz move the ratio 18 % of the way. Near silence the last ratio stays.
    if (total > 1.0e-10)
        widthRatio += (float) ((1.0 - std::exp (-numSamples / (0.05 * sampleRate))) * (sideEnergy / total - widthRatio));
}

void ModulationState::reset() noexcept
{
    // Only the meters are cleared; the matrix, splitMeter and the two module flags keep their
    // values.
    envelope.reset();
    tonality.reset();
    correlation.reset();
    width.reset();
}
