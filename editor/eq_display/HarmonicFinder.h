#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class RealFft;

/** The fixed tuning of the harmonic search; no control changes it. */
struct HarmonicSettings
{
    float sensitivity = 70.0f;        // percent
    std::int32_t mostHarmonics = 32;  // used clamped to 2..32
    float floorDb = -90.0f;
    float smoothing = 60.0f;          // percent
};

/** A sixth-octave band of the spectrum whose 40th percentile makes the floor curve. */
struct AnalysisBand
{
    float centre = 0.0f;
    std::int32_t first = 0, end = 0;   // bins, end exclusive
    float level = -200.0f;
};

struct SpectralPeak
{
    float frequency = 0.0f, level = -200.0f;
    float prominence = 0.0f;           // dB above the floor curve
    float strength = 0.0f;             // 0..1
    float remaining = 0.0f;            // strength not yet claimed by a series
};

/** One series fitted to the newest frame's peaks. */
struct HarmonicSeries
{
    float fundamental = 0.0f, score = 0.0f, energy = 0.0f, total = 0.0f;
    std::int32_t matched = 0;
    bool oddOnly = false;
    std::array<std::int32_t, 65> peakFor;   // peak index per harmonic number, -1 none

    HarmonicSeries() { peakFor.fill (-1); }
};

struct HarmonicSlot
{
    float frequency = 0.0f, level = -200.0f, confidence = 0.0f, age = 0.0f;
};

/** A note followed over time: its fundamental and up to 32 harmonics (slot 0 unused). */
struct HarmonicSet
{
    std::int32_t id = 0;
    float fundamental = 0.0f, clarity = 0.0f, confidence = 0.0f, age = 0.0f;
    bool confirmed = false, oddOnly = false;
    std::array<HarmonicSlot, 33> slots {};
};

/** Finds the notes in a block of input samples and follows them as harmonic sets:
    a Blackman-Harris spectrum smoothed over time, a floor curve from sixth-octave bands,
    the prominent peaks, the harmonic series best explaining them, and sets that keep
    their place while a note sustains and fade when it ends. Plain C++, message thread. */
class HarmonicFinder
{
public:
    static constexpr int maxPeaks = 160, maxSeries = 5, maxSets = 8;

    HarmonicFinder();
    ~HarmonicFinder();

    /** Sizes everything for a sample rate (48 kHz when not above 0): order 14 up to
        50 kHz, 15 up to 100 kHz, else 16. A new rate drops every set. */
    void prepare (double rate);
    /** Clears sets, peaks and series; the next frame starts the time smoothing again. */
    void reset() noexcept;
    /** One frame of N samples, t seconds after the previous one: the peaks. */
    void analyseFrame (const float* samples, float t, const HarmonicSettings&);
    /** The series of the given fundamental over the current peaks (all or odd harmonics). */
    HarmonicSeries fitSeries (float fundamental, bool oddOnly) const;
    /** Up to 5 series explaining the peaks, strongest first; claims their peaks. */
    void findSeries (const HarmonicSettings&);
    /** Matches the newest series to the sets, ages, decays, creates and merges sets. */
    void updateSets (float t, const HarmonicSettings&);
    /** One set following one series (coefficients of the running updateSets step). */
    void updateSet (HarmonicSet&, const HarmonicSeries&, bool isNew);

    bool isPinned (std::int32_t id) const noexcept { return id >= 0 && (id == pinned[0] || id == pinned[1]); }
    const HarmonicSet* findSet (std::int32_t id) const noexcept;

    // --- State (read by the markers and by tests) -----------------------------------------
    double sampleRate = 0.0;
    std::int32_t order = 0, n = 0, half = 0;
    float binWidth = 0.0f, topFrequency = 0.0f, amplitudeFactor = 1.0f;
    std::vector<float> window, power, level, floorCurve, scratch;
    std::vector<AnalysisBand> bands;
    std::vector<SpectralPeak> peaks;
    std::vector<float> candidates;
    std::vector<HarmonicSeries> series;
    std::vector<HarmonicSet> sets;
    std::int32_t nextId = 0;
    std::array<std::int32_t, 2> pinned { -1, -1 };
    bool hasPreviousFrame = false;

private:
    /** Index of the peak nearest to f (the lower one on a tie), -1 when there are none,
        found by walking from `above`, the first peak at or above the frequency of the last
        call (updated; 0 to start): cheap when the frequencies asked for climb the way a
        series' harmonics do, and the same peak a binary search finds from any start. */
    int nearestPeakFrom (float f, int& above) const noexcept;

    /** What a fit keeps of itself so that a later pass of the search can score it again
        once the peaks' remaining strengths have changed: only its energy (and so its
        total) depends on them, and the same terms are summed again in the same order. */
    struct FitRecord
    {
        HarmonicSeries fit;
        double score = 0.0, spread = 1.0;   // the unrounded score and the between-peaks factor
        bool noFirst = false, lateFirst = false;
        std::int32_t termsBegin = 0, termsEnd = 0;
    };
    struct EnergyTerm
    {
        std::int32_t peak = 0;
        double weight = 0.0;
    };
    /** The fit; with a record, also what rescore needs, its terms appended to terms. */
    HarmonicSeries fitSeries (float fundamental, bool oddOnly, FitRecord* record, std::vector<EnergyTerm>* terms) const;
    void rescore (FitRecord&) const noexcept;
    std::vector<FitRecord> fitRecords;
    std::vector<EnergyTerm> energyTerms;

    std::unique_ptr<RealFft> fft;
    // Coefficients of the running updateSets step.
    float stepT = 0.0f, follow = 0.0f, smooth = 0.0f, decay = 0.0f, hold = 0.0f;
    std::int32_t most = 32;
};
