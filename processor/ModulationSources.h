#pragma once

#include "dsp/eq/Df1Section.h"
#include "processor/LinkSlots.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <vector>

/** The modulation sources that links carry to knobs. */
namespace modsource
{
    enum Kind
    {
        dynamics = 0, automation, resonance, unmask, sideChain, phase, harmonics,
        tonalTransient, envelope, link, saturation, stereoWidener, spectral,
        count
    };
}

/** The knobs that links move. */
namespace modtarget
{
    enum Kind
    {
        dynRange = 0, dynThreshold, dynAttack, dynRelease, lfoRate, lfoDepth,
        resonanceAmount, unmaskAmount, sideChainLow, sideChainHigh, spectralDetail, phaseInvert,
        resonanceAttack, resonanceRelease, resonanceLow, resonanceHigh,
        unmaskAttack, unmaskRelease, unmaskLow, unmaskHigh,
        splitSeparation, splitDecay, transientOut, tonalOut,
        targetFreq, targetGain, targetQ, linkDrive,
        saturationDrive, saturationMix, saturationOutput,
        widenerWidth, widenerRotate, widenerPan, widenerLevel, widenerMix,
        spectralAmount, spectralSensitivity, spectralSpeed,
        count
    };
}

/** Source values and link sums, rows 0..99 for bands and row 100 for the globals, with
    the copies the editor reads. */
struct ModulationMatrix
{
    static constexpr int numRows = 101;
    static constexpr int globalRow = 100;

    float modSources[numRows][modsource::count] {};
    float linkSums[numRows][modtarget::count] {};
    std::atomic<float> publishedSources[numRows][modsource::count] {};
    std::atomic<float> publishedLinkSums[numRows][modtarget::count] {};

    bool linkSumsClear = true;   // every link sum is 0: nothing to clear again
    bool rowPublishedZero[numRows];   // the row's published copies are all 0

    ModulationMatrix() noexcept { for (auto& z : rowPublishedZero) z = true; }

    float& source (int row, int kind) noexcept { return modSources[row][kind]; }
    float globalSource (int kind) const noexcept { return modSources[globalRow][kind]; }
    float linkSum (int row, int kind) const noexcept { return linkSums[row < 0 ? globalRow : row][kind]; }

    /** Rebuilds the link sums from this block's decoded links and the current sources. */
    void sumLinks (const links::DecodedLinks&) noexcept;

    /** Stores every source and link sum for the editor; a row that is 0 and was
        published as 0 is left as it is. */
    void publish() noexcept;
};

/** Settings of the global envelope follower for one block. */
struct EnvelopeSettings
{
    float lowHz = 20.0f, highHz = 20000.0f, attackMs = 10.0f, releaseMs = 150.0f, sensitivity = 50.0f;
};

/** The global envelope follower: a band-limited level with attack and release, one
    value per 16 samples of the block, feeding the ENVELOPE source. */
struct EnvelopeFollower
{
    static constexpr int tableSize = 512;

    struct Section { float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0; };
    using State = Df1State<float>;

    Section highPass, lowPass;
    float lastHighPassHz = -1.0f, lastLowPassHz = -1.0f;
    State states[2][2] {};   // [channel][stage]
    double envFast = 0.0, envSlow = 0.0;
    std::array<float, tableSize> envTable {};
    std::atomic<float> envLevelNorm { 0.0f }, envLevelDb { -120.0f };

    /** Clears the level and forces both filters to be designed again at the next block. */
    void reset() noexcept;

    /** Designs the two band-limit filters for these settings where they changed. */
    void designFilters (double sampleRate, const EnvelopeSettings&) noexcept;

    /** Returns the level in dB at the block's end. */
    float process (const float* const* channels, int numChannels, int numSamples, double sampleRate,
                   const EnvelopeSettings&) noexcept;

    float valueForSubBlock (int subBlockStart) const noexcept
    {
        return envTable[(size_t) juce::jmin (subBlockStart / 16, tableSize - 1)];
    }
};

/** How tonal (harmonic) the input is, from the flatness of its spectrum 50 Hz .. 12 kHz. */
struct TonalityDetector
{
    static constexpr int frameSize = 1024;

    TonalityDetector();

    std::vector<float> tonalityFrame;
    std::vector<float> tonalitySpectrum;
    int tonalityFill = 0;
    juce::dsp::FFT fft { 10 };
    float tonality = 0.0f;

    void reset() noexcept;
    void process (const float* left, const float* right, int numSamples, double sampleRate) noexcept;
};

/** Stereo correlation of the output, feeding the PHASE source. */
struct CorrelationMeter
{
    double corrLeftEnergy = 0.0, corrRightEnergy = 0.0, corrCross = 0.0;

    void reset() noexcept { corrLeftEnergy = corrRightEnergy = corrCross = 0.0; }

    /** Returns the new PHASE source value. */
    float process (const float* left, const float* right, int numChannels, int numSamples,
                   double sampleRate, bool wanted, float previous) noexcept;
};

/** Share of side energy in the equaliser output, feeding the STEREO WIDENER source. */
struct WidthMeter
{
    float widthRatio = 0.0f;
    void reset() noexcept { widthRatio = 0.0f; }
    void process (const float* left, const float* right, int numSamples, double sampleRate) noexcept;
};

/** Everything the modulation sources keep between blocks. */
struct ModulationState
{
    ModulationMatrix matrix;
    EnvelopeFollower envelope;
    TonalityDetector tonality;
    CorrelationMeter correlation;
    WidthMeter width;
    std::atomic<float> splitMeter { 0.0f };
    bool satModuleOn = true, procModuleOn = true;

    void reset() noexcept;
};
