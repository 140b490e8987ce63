#pragma once

#include "dsp/eq/BiquadTypes.h"
#include "dsp/eq/tables/DepthTapTables.h"

#include <cmath>
#include <cstdint>
#include <vector>

/** One band's request to the stereo depth bank in one block. */
struct DepthItem
{
    bool active = false;
    int shape = 0;             // band shape code: Bell, Low shelf or High shelf
    double frequency = 1000.0; // Hz
    double q = 0.7071;         // band Q x 1/sqrt 2
    double gainDb = 0.0;       // the band's boost (above 0 when active)
    double depth = 0.0;        // 0 .. 1
    float fade = 0.0f;         // the band's on/off fade
};

/** Impulse-invariant pole pair (a1, a2) of a resonance at w radians with quality q. */
struct DepthPoles
{
    double a1 = 0.0, a2 = 0.0;
};
DepthPoles matchedPoles (double w, double q) noexcept;

/** Numerator over the poles (a1, a2) whose response meets squared-magnitude targets at
    0 Hz (A), at Nyquist (B) and at w (C). A and B are the targets multiplied by the
    denominator's squared magnitude there. */
BiquadCoeffs matchedNumerator (double dcTarget, double nyquistTarget, double centreTarget, double w, double a1,
                               double a2) noexcept;

/** Cookbook second-order high- or low-pass, frequency held in 5 Hz .. 0.49 fs. */
BiquadCoeffs designCutBiquad (bool highPass, double frequency, double q, double sampleRate) noexcept;

/** Seven delays scaled to the running rate: whole samples and fractions. */
struct ScaledTapSet
{
    int delay[7];
    float fraction[7];
};
ScaledTapSet scaleTapSet (double scale, const std::uint16_t* delays) noexcept;

/** How far a band's depth pushes it back: 0 .. depth, growing with the boost. */
double depthDistanceAmount (double gainDb, double depth) noexcept;

/** The "distance" low-pass cutoff for a distance amount, before clamping to the rate. */
double depthDistanceCutoff (double amount) noexcept;

/** The family whose taps serve a sample rate: an integer multiple of a family's base
    rate wins (the smaller the multiple the better), otherwise the nearest on a log scale;
    on equal scores the earlier of 48000, 44100, 88200 and 96000 Hz. */
double depthTableRateFor (double sampleRate) noexcept;

/** Gives boosted stereo bands a sense of distance and space: each band's region, scaled
    with its boost and depth and softened by a distance low-pass, feeds a fixed reflection
    network (a long sparse multi-tap pattern and four seven-tap sets) whose output is added
    to the signal as side content. */
struct StereoDepthBank
{
    static constexpr int numItems = 100;
    static constexpr int maxTaps = 2048;
    static constexpr int maxRenderBlock = 64;

    struct Section
    {
        double state[8] {};                  // band L s1 s2, band R s1 s2, distance L s1 s2, distance R s1 s2
        BiquadCoeffs bandFilter { 0, 0, 0, 0, 0 }, distanceFilter { 0, 0, 0, 0, 0 };
        int shapeMemo = -1;
        double frequencyMemo = -1.0, qMemo = -1.0, gainMemo = -1.0e9, depthMemo = -1.0;
        double overlapNorm = 1.0;
        double targetGain = 0.0, currentGain = 0.0;
        double nearWeight = 0.0, farWeight = 0.0;
        bool active = false;
    };

    double sampleRate = 48000.0;
    Section section[numItems];
    int activeList[numItems] {};
    int activeCount = 0, lastItemCount = -1;
    BiquadCoeffs highPass;
    double highPassState[4] {};   // s1, s2 left; s1, s2 right
    std::vector<float> mainLine;
    std::vector<float> sideLine[4];
    int mainSize = 0, sideSize = 0, writePos = 0, tailLeft = 0, tailLength = 0;
    const depthtables::DepthFamily* family = nullptr;
    double scale = 1.0;
    int tapCount = 0;
    int tapDelay[maxTaps] {};
    float tapFraction[maxTaps] {};
    float tapGain[maxTaps] {};
    bool interpolate = false;
    int setDelay[4][7] {};
    float setFraction[4][7] {};

    /** Chooses the family, scales its taps and sizes the lines (message thread, audio
        stopped), then resets. */
    void prepare (double newSampleRate, int maximumBlockSize);

    /** Silence in every line and memory; no section active. */
    void reset() noexcept;

    /** Silence in every line and memory, the sections and their gains kept as they run. */
    void clearMemories() noexcept;

    /** Adds the depth of the items' bands to the two channels, in place. */
    void process (float* left, float* right, int numSamples, const DepthItem* items) noexcept;

    /** True while any band's section still runs. */
    bool anySectionActive() const noexcept { return activeCount > 0; }

    /** True while the bank has anything to render (a section or the reflections' tail). */
    bool isRendering() const noexcept { return activeCount > 0 || tailLeft > 0; }

    void updateSections (const DepthItem* items, int count) noexcept;
    void renderBlock (float* left, float* right, int n) noexcept;
};
