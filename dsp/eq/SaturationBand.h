#pragma once

/** One block's settings of a band's saturation. */
struct SaturationParams
{
    int model = 2;
    float drive = 10.0f;   // dB
    float mix = 1.0f;      // 0..1
    float output = 0.0f;   // dB
};

/** Saturates one band's region of the spectrum. Pass-through for now: the signal leaves
    unchanged and no harmonic energy is reported. */
struct SaturationBand
{
    void prepare (int newModel, double newSampleRate, int newRegion, float frequency, float regionQ) noexcept
    {
        model = newModel; sampleRate = newSampleRate; region = newRegion; freq = frequency; q = regionQ;
    }
    void reset() noexcept {}

    /** harmonicOut may be null; otherwise each channel's added harmonics are summed into it. */
    void process (float* const*, int /*numChannels*/, int /*numSamples*/, const SaturationParams& /*previous*/,
                  const SaturationParams& /*current*/, float* const* /*harmonicOut*/,
                  double& harmonicEnergy, double& totalEnergy) noexcept
    {
        harmonicEnergy = 0.0;
        totalEnergy = 0.0;
    }

    int model = 2, region = 1;
    double sampleRate = 48000.0;
    float freq = 1000.0f, q = 0.7071f;
};
