#pragma once

/** Unmask: lowers the parts of the programme that a side-chain signal is masked by.
    Pass-through for now: the interface the audio path drives, with no reduction yet. */
struct Unmask
{
    void prepare (double newSampleRate) noexcept { sampleRate = newSampleRate; reset(); }
    void setTiming (bool automatic, float attackMs, float releaseMs) noexcept
    {
        autoTiming = automatic; attack = attackMs; release = releaseMs;
    }
    void setRange (float lowHz, float highHz) noexcept { low = lowHz; high = highHz; }
    void reset() noexcept { reductionDb = 0.0f; }

    /** Processes the channels in place; the side chain may be null with a count of 0. */
    void process (float* const*, int /*numChannels*/, int /*numSamples*/,
                  const float* const* /*sideChain*/, int /*sideChainChannels*/, float /*amount*/) noexcept {}

    /** True once the engine has no reduction left to release after a mode change. */
    bool settled() const noexcept { return true; }

    float reductionDb = 0.0f;   // current reduction, read by the processor for its sources
    double sampleRate = 48000.0;
    bool autoTiming = true;
    float attack = 10.0f, release = 150.0f, low = 20.0f, high = 20000.0f;
};

inline bool isSettled (const Unmask& u) noexcept { return u.settled(); }
