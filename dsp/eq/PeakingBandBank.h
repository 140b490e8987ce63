#pragma once

#include "dsp/eq/BandTableSnapshot.h"
#include "dsp/eq/PeakingCascade.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>

/** What resonance control and unmask share: a bank of N peaking bands whose gains a
    detector sets once a hop, the read-outs the editor polls (relaxed atomics, may lag by
    a block) and the band table the curve is drawn from. The detector side (what is
    measured and how a band's gain follows it) stays with each block.

    The audio-thread members allocate nothing. */
template<int N>
class PeakingBandBank
{
public:
    static constexpr int numBands = N;

    /** True when the bank has no effect and will have none until its detector asks for a
        cut again: the moment at which the channel mode may change without a click. */
    bool isSettled() const noexcept { return settled; }

    float bandGainDb (int band) const noexcept { return bandGain[(size_t) band].load (std::memory_order_relaxed); }
    bool isActing() const noexcept { return acting.load (std::memory_order_relaxed); }

    int hopSamples() const noexcept { return hop; }
    float bandCentreHz (int band) const noexcept { return centre[(size_t) band]; }
    /** The Q of a band's peaking filter, and the weight (0..1) its gain is scaled by so
        that overlapping bands do not add up to more than the asked-for change. */
    float peakingQ (int band) const noexcept { return peakQ[(size_t) band]; }
    float overlapWeight (int band) const noexcept { return normalisation[(size_t) band]; }
    double getSampleRate() const noexcept { return sampleRate; }

    /** Any thread: copies the newest published band table; returns its version (0 when
        no whole copy could be made, out then unchanged). */
    uint32_t readBandTable (BandTable<N>& out) const noexcept { return table.read (out); }
    uint32_t bandTableVersion() const noexcept { return table.version(); }

protected:
    explicit PeakingBandBank (int initialHop) noexcept
        : hop (initialHop)
    {
    }

    /** Runs up to two channels in place in pieces that end at hop boundaries: each piece
        first goes to `analyse (done, piece)` (the detector, which sees the input before
        this bank's own filters), then through the peaking cascade, and `control()` runs
        at the end of each hop. A non-finite sample leaves as silence. */
    template<typename Analyse, typename Control>
    void runHops (float* const* channels, int numChannels, int numSamples, Analyse&& analyse, Control&& control) noexcept
    {
        int done = 0;
        while (done < numSamples)
        {
            const int piece = std::min (numSamples - done, hop - hopCounter);
            analyse (done, piece);
            cascade.run (channels, numChannels, done, piece);

            hopCounter += piece;
            done += piece;
            if (hopCounter >= hop)
            {
                hopCounter = 0;
                control();
            }
        }
        silenceNonFinite (channels, numChannels, numSamples);
    }

    /** Band `band` takes the gain `gainDb` (0 or negative): published for the editor, and
        its peaking section designed at the gain scaled by the overlap weight, or left out
        when that is too small to hear. Returns whether the band filters. */
    bool setBandGain (int band, float gainDb) noexcept
    {
        bandGain[(size_t) band].store (gainDb, std::memory_order_relaxed);
        const float effective = gainDb * normalisation[(size_t) band];
        const bool on = effective < -0.003f;
        cascade.active[band] = on;
        if (on)
            cascade.design (band, effective, peakAlpha[(size_t) band], cosW[(size_t) band]);
        return on;
    }

    /** No band filters and every read-out rests; the designs stay, as no band reads its
        coefficients until it becomes active again. */
    void clearBank() noexcept
    {
        cascade.clear();
        for (auto& g : bandGain)
            g.store (0.0f, std::memory_order_relaxed);
        deepestChange.store (0.0f, std::memory_order_relaxed);
        hopCounter = 0;
        settled = true;
        acting.store (false, std::memory_order_relaxed);
    }

    void publishTable() noexcept
    {
        float gains[(std::size_t) N];
        for (int i = 0; i < N; ++i)
            gains[i] = bandGain[(size_t) i].load (std::memory_order_relaxed);
        table.publish (centre.data(), peakQ.data(), normalisation.data(), gains);
    }

    static float finiteOr (float v, float fallback) noexcept { return std::isfinite (v) ? v : fallback; }

    static void flushTiny (float& v) noexcept
    {
        if (std::abs (v) < 1.0e-20f)
            v = 0.0f;
    }

    double sampleRate = 48000.0;
    int hop;
    int hopCounter = 0;
    bool settled = true;

    int cachedAuto = -1;
    float cachedAttack = 0.0f, cachedRelease = 0.0f;
    float cachedLow = -1.0f, cachedHigh = -1.0f;

    std::array<float, (std::size_t) N> centre {}, cosW {}, peakAlpha {}, peakQ {}, normalisation {};

    PeakingCascade<(std::size_t) N> cascade;

    std::array<std::atomic<float>, (std::size_t) N> bandGain {};
    std::atomic<float> deepestChange { 0.0f };   // dB, 0 or positive
    std::atomic<bool> acting { false };

private:
    BandTableSnapshot<N> table;
};

template<int N>
inline bool isSettled (const PeakingBandBank<N>& bank) noexcept
{
    return bank.isSettled();
}
