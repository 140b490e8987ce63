#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class DisplayModel;
struct DisplayShared;
class InteractionAnimation;
class SaturationMeasure;
class UnmaskOverlay;
class RealFft;
struct AnalysisRing;

/** The display's spectrum analyser: the FFT chosen by rate and speed, frames read from
    the processor's analysis rings, time and frequency smoothing, peak lines, silence
    and idle input, the masking and saturation feeds it asks the processor for, and the
    signal level under the focus band. Its rows are what the analyser layer draws.

    It reads the display's model and focus state and is updated by the frame update at
    its own interval; message thread. */
class DisplayAnalyser
{
public:
    static constexpr int maxHalf = 32768;     // the largest FFT's half size

    DisplayAnalyser (DisplayModel&, InteractionAnimation&, SaturationMeasure&, UnmaskOverlay&, const DisplayShared&);
    ~DisplayAnalyser();

    // --- Settings -------------------------------------------------------------------------
    bool analyzerOn = true, analyzerPre = false;
    std::int32_t analyzerSpeed = 3, analyzerSmoothing = 0;

    /** Chooses the FFT order from the rate and the speed setting and clears every row. */
    void configureAnalyzer (double rate);

    // --- Frame update ---------------------------------------------------------------------
    /** One analyser step: true when a row moved enough to be seen. */
    bool updateAnalyzer (float step);
    void readSpectrumFrame (const AnalysisRing& ring, float* rawOut, float& outOfBand);
    float smoothOverTime (const float* raw, float* smoothed, float* levelOut, float attack, float release) noexcept;
    void smoothAcrossFrequency (float* levels) noexcept;
    bool maskFeedWanted() const noexcept;
    /** The masking spectra of the Unmask overlay, smoothed across frequency like the rows. */
    float updateUnmaskSpectra (float attack, float release);
    void resetUnmaskSpectra();

    /** The saturation measurement's feed and one update of it (the display's saturation part). */
    bool updateSaturationFeed (float step);
    void updateSaturationDisplay (float step);
    /** The attack and release coefficients of the speed setting for a step. */
    void speedCoefficients (float step, float& attack, float& release) const noexcept;

    // --- Reading the rows -----------------------------------------------------------------
    /** The level of the bins one pixel column covers; -200 dB above the Nyquist frequency. */
    float spectrumAt (const float* levels, float x, double nyquist) const noexcept;
    /** A level's height on the analyser scale (tilted 4.5 dB per octave around 1 kHz), 0..1. */
    float spectrumLevel01 (float x, float level) const noexcept;
    float spectrumY (float x, double nyquist, float bottom, float height) const noexcept;

    // --- State ----------------------------------------------------------------------------
    double analyzerIntervalMs = 15.0;
    std::unique_ptr<RealFft> analyzerFft;
    std::vector<float> analyzerWindow;
    std::int32_t fftSize = 0, fftHalf = 0, binCount = 1;
    double analyzerRate = 0.0;
    bool liveMode = false;
    float windowGain = 1.0f;
    using Row = std::array<float, maxHalf>;
    std::array<Row, 2> rawMagnitude {}, smoothedMagnitude {}, levelDb {}, peakDb {};
    std::array<bool, 2> peakActive {}, laneSilent {};
    std::array<float, 2> outOfBand {};
    bool feedIdle = false;
    bool maskFeedActive = false;
    float maskFade = 0.0f;
    bool satFeedActive = false;
    float satFade = 0.0f;

private:
    void clearAnalyserRows() noexcept;

    DisplayModel& model;
    InteractionAnimation& animation;
    SaturationMeasure& saturation;
    UnmaskOverlay& unmask;
    const DisplayShared& shared;
    std::vector<double> powerScratch;
    std::array<double, maxHalf + 1> prefixSums {};
    std::int32_t lastGeneration = 0;
    bool lastSourcePre = false;
    float idleSeconds = 0.0f;
    bool clearedWhileOff = false;
    std::int32_t maskGeneration = 0;
    float maskIdleSeconds = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (DisplayAnalyser)
};
