#pragma once

/** One block's settings of a stereo widener. The defaults leave the image unchanged. */
struct WidenerParams
{
    float width = 1.0f, rotation = 0.0f, pan = 0.0f, level = 1.0f;
    bool fxOn = false;
    int fxType = 0;
    float mix = 1.0f, shift = 10.27f, tight = 1000.0f, delay = 25.95f, size = 10.0f;
    bool warm = true, bassOn = false;
    float bassFreq = 150.0f, bassGain = 1.0f;
};

/** The global stereo widener. Pass-through for now: the image leaves unchanged. */
struct Widener
{
    void prepare (double newSampleRate) noexcept { sampleRate = newSampleRate; reset(); }
    void reset() noexcept {}
    void process (float* /*left*/, float* /*right*/, int /*numSamples*/, const WidenerParams&, float /*fadeTarget*/) noexcept {}

    /** Samples still to run after the fade target went to 0. */
    int tailLength() const noexcept { return 0; }

    double sampleRate = 48000.0;
};

/** A band's own widener: a split filter around the band and a widener on that part.
    Pass-through for now. */
struct WidenerBand
{
    void setFilter (int filterKind, float frequency, float filterQ) noexcept { kind = filterKind; freq = frequency; q = filterQ; }
    void process (float* left, float* right, int numSamples, const WidenerParams& p, float fadeTarget, float* /*scratch*/) noexcept
    {
        widener.process (left, right, numSamples, p, fadeTarget);
    }
    void reset() noexcept { widener.reset(); }

    Widener widener;
    double sampleRate = 48000.0;
    int kind = -1;
    float freq = -1.0f, q = -1.0f;
    bool active = false;
};
