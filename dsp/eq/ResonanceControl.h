#pragma once

/** Resonance control: tames narrow resonant peaks of the programme.
    Pass-through for now: the interface the audio path drives, with no reduction yet. */
struct ResonanceControl
{
    void prepare (double newSampleRate) noexcept { sampleRate = newSampleRate; reset(); }
    void setTiming (bool automatic, float attackMs, float releaseMs) noexcept
    {
        autoTiming = automatic; attack = attackMs; release = releaseMs;
    }
    void setRange (float lowHz, float highHz) noexcept { low = lowHz; high = highHz; }
    void reset() noexcept { reductionDb = 0.0f; }

    void process (float* const*, int /*numChannels*/, int /*numSamples*/, float /*amount*/) noexcept {}

    bool settled() const noexcept { return true; }

    float reductionDb = 0.0f;
    double sampleRate = 48000.0;
    bool autoTiming = true;
    float attack = 5.0f, release = 80.0f, low = 20.0f, high = 20000.0f;
};

inline bool isSettled (const ResonanceControl& r) noexcept { return r.settled(); }
