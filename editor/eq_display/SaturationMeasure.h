#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

class DisplayAnalyser;
class DisplayModel;
class RealFft;

struct SaturationPeak
{
    float frequency = 0.0f, level = -200.0f;
};

/** What the bands' saturation adds to the signal, measured and drawn over the analyser:
    per bin, the part of the saturation stage's analysis output that is not a linear copy
    of its input (cross and auto spectra averaged over time, the linear transfer fitted
    and subtracted), as a smoothed level row with its peaks; drawn as a faint curve and,
    at each peak, a stalk, a soft blob of light and a dot. Message thread. */
class SaturationMeasure
{
public:
    static constexpr int maxPeaks = 512, maxMarks = 200;

    SaturationMeasure (const DisplayModel&, DisplayAnalyser&);
    /** Stops the processor's saturation rings: no display is left to read them. */
    ~SaturationMeasure();

    // --- Frame update ---------------------------------------------------------------------
    /** Whether the measurement runs (the processor is asked for its rings) and the fade;
        true when the fade moved. */
    bool updateSaturationFeed (float step);
    /** One measurement update on the newest ring samples. */
    void updateSaturationDisplay (float step);
    void configureSaturationAnalysis (double rate);
    std::uint64_t saturationSignature() const;
    /** The peaks of the level row, loudest first. */
    void findPeaks (double rate);

    // --- Paint ------------------------------------------------------------------------------
    float satLevelAt (float x, double nyquist, float floorDb) const noexcept;
    void drawSaturationOverlay (juce::Graphics&, float bottom, float spectrumHeight, double nyquist);

    // --- State ------------------------------------------------------------------------------
    std::int32_t satGeneration = 0;
    float satIdleSeconds = 0.0f;
    std::uint64_t satSignature = 0;
    float satSettle = 0.0f;
    std::int32_t satFftSize = 0, satBins = 0;
    bool satLiveMode = false;
    std::vector<float> satWindow;
    std::array<std::vector<double>, 2> crossRe, crossIm, inputPower, outputPower;
    std::array<std::vector<double>, 4> prefix;
    std::vector<float> satResidual, satMagnitude, satLevelDb;
    std::vector<SaturationPeak> satPeaks;

    struct Mark { float x = 0.0f, y = 0.0f, strength = 0.0f; };
    std::vector<Mark> satPeakMarks;
    juce::Image satPeakImage;
    std::vector<float> satPeakBuffer;
    std::int32_t satPeakTopRow = 0, satPeakBottomRow = -1;

private:
    void smoothAcrossFrequency (float* levels);

    const DisplayModel& model;
    DisplayAnalyser& analyser;
    std::unique_ptr<RealFft> satFft;
    std::vector<std::complex<float>> inputBins;
    // The band parameters the signature reads, resolved on first use
    mutable bool signatureResolved = false;
    mutable std::array<std::atomic<float>*, 100> satOnValues {};
    mutable std::array<std::array<std::atomic<float>*, 11>, 100> signatureValues {};
};
