#pragma once

#include "editor/eq_display/KeptRuns.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <vector>

class DisplayCurves;
class DisplayInput;
class DisplayModel;
class InteractionAnimation;

/** The phase view over the plot: every band's phase and each lane's summed phase with a
    grid of phase lines, the dashed zero-latency reference, the polarity inversion's
    animation and value labels (drawPhaseView, under the band markers); and what goes
    with it at the plot's edges: the degree scale, the POLARITY badge and the readout of
    the summed phase under the pointer (drawPhaseOverlay).

    A phase is placed on a lane as if it were a gain: plus or minus the shown phase scale
    spans the lane's decibel range. Paint only: the fades, modes and scales it reads are
    the interaction animation's. Message thread. */
class PhaseView
{
public:
    static constexpr int columns = 320;
    static constexpr int maxLabels = 200;

    PhaseView (DisplayModel&, DisplayCurves&, const DisplayInput&, InteractionAnimation&);

    // --- Rules -----------------------------------------------------------------------------
    /** Grid spacing in degrees for a phase range: 15 up to 45, 30 up to 90, 45 up to 180,
        90 up to 360, 180 up to 720, 360 up to 1440, 720 up to 2880, else 1440. */
    static float phaseGridStep (float range) noexcept;
    /** A band label's text: "0° (linear phase)" for exactly 0, else the signed value with
        one decimal below 10 degrees, whole degrees from there. */
    static juce::String labelText (float value);
    /** The pointer readout's text: the frequency, three spaces, the signed phase with one
        decimal (no sign within 0.05 degrees of 0). */
    static juce::String readoutText (float hz, float degrees);

    // --- Layers ------------------------------------------------------------------------------
    /** Grid, band curves, reference, polarity animation, sums and labels of every lane;
        leaves the sums and the largest phase drawn. columnX: the 320 column positions.
        None of it follows the spectrum: while nothing it draws from moves, the picture
        drawn last is composited again (only the tiles it reaches). */
    void drawPhaseView (juce::Graphics&, double sampleRate, bool bypassed, const float* columnX);
    /** Degree scale, POLARITY badge and pointer readout. */
    void drawPhaseOverlay (juce::Graphics&, double sampleRate, bool bypassed);

    // --- What the view leaves ------------------------------------------------------------
    /** Summed phase of lane 0 and lane 1 at the columns (one-lane views: row 0 only). */
    std::array<std::array<float, columns>, 2> phaseSum {};
    /** Set by every phase view paint; the paint clears it while the view is hidden. */
    bool phaseSumValid = false;

    /** What the latest phase view paint drew per lane (read by tests). */
    struct LaneRecord
    {
        int bandCurves = 0, arrows = 0, gridLines = 0;
        bool reference = false, polarity = false;
        float sumAlpha = 0.0f;
        juce::String polarityText;
    };
    std::array<LaneRecord, 2> laneRecords {};

    /** A label the latest paint placed, in drawing order. */
    struct PlacedLabel
    {
        int band = -1;
        float value = 0.0f;
        juce::Rectangle<float> area;
        juce::String text;
    };
    std::array<PlacedLabel, maxLabels> placedLabels {};
    int placedCount = 0;

    /** One degree label of the scale the latest overlay paint drew. */
    struct ScaleLabel
    {
        int lane = -1;
        float degrees = 0.0f, y = 0.0f, fontHeight = 11.0f;
        juce::String text;
    };
    std::vector<ScaleLabel> scaleLabels;

    /** The badge's alpha of the latest overlay paint (0: not drawn) and its two waves'
        offsets above the centre line, 151 points each. */
    float badgeAlpha = 0.0f;
    std::array<float, 151> referenceWave {}, secondWave {};
    /** Fills the two waves for a polarity strength k (smoothstep of the fade) at a wave
        phase in radians: under bypass both are the reference. */
    static void polarityWaves (float k, bool bypassed, float phase, float* reference, float* second) noexcept;

    /** The pointer readout the latest overlay paint drew. */
    struct Readout
    {
        bool shown = false;
        int lane = -1;
        float degrees = 0.0f;
        juce::Point<float> dot;
        juce::Rectangle<float> box;
        juce::String text;
    };
    Readout readout;

    /** The clock of the badge's waves in seconds; the hi-res clock when empty. */
    double (*waveClock)() = nullptr;

private:
    struct PhaseLabel
    {
        int band = -1, lane = -1;
        float x = 0.0f, y = 0.0f, value = 0.0f, alpha = 0.0f;
    };

    float phaseToY (float degrees, int lane) const noexcept;
    /** The view itself, drawn straight into a context. */
    void renderPhaseView (juce::Graphics&, double sampleRate, bool bypassed, const float* columnX);
    /** What one lane of the view is drawn with. */
    struct LanePass
    {
        int lane = -1;
        float top = 0.0f, bottom = 0.0f, zeroY = 0.0f;
        bool laneOff = false, bypassed = false;
        double sampleRate = 0.0;
        const float* columnX = nullptr;
        float fade = 0.0f;
        LaneRecord& record;
    };
    /** How much any band runs in a mode other than zero latency (blended while a band's
        mode changes). */
    float nonZeroLatencyShare (bool bypassed) const;
    bool bandDrawn (int band, const LanePass&) const;
    // The layers of one lane, in drawing order.
    void drawPhaseGrid (juce::Graphics&, const LanePass&, float step);
    void drawBandCurves (juce::Graphics&, const LanePass&, PhaseLabel* labels, int& labelCount, float& maxPhase);
    void drawZeroLatencyReference (juce::Graphics&, const LanePass&, float share, float& maxPhase);
    void drawPolarityShift (juce::Graphics&, const LanePass&, float invert);
    void drawLaneSum (juce::Graphics&, const LanePass&, float& maxPhase);
    void drawPolarityTag (juce::Graphics&, const LanePass&, float invert);
    /** A hash of everything the view's pixels follow at a pixel scale; false while a band
        whose curve is never kept is drawn (the view is then drawn afresh every paint). */
    bool viewKey (double sampleRate, bool bypassed, const float* columnX, float scale, std::uint64_t& key) const;
    /** A band's phase at the columns in a mode, from the curve cache when nothing it
        depends on moved since it was computed; false when the band has no phase curve. */
    bool bandPhase (int band, int mode, double sampleRate, float* out);
    /** Starts a subpath through the columns at the phases' heights, thinned to the points a
        renderer needs (the drawn line moves by at most a twentieth of a pixel). */
    void addColumnCurve (juce::Path&, const float* degrees, int lane, const float* columnX);
    void drawLabels (juce::Graphics&, const PhaseLabel* labels, int count, float fade);
    void drawScaleLabels (juce::Graphics&, float fade);
    void drawPolarityBadge (juce::Graphics&, bool bypassed, float fade);
    void drawReadout (juce::Graphics&, float fade);

    DisplayModel& model;
    DisplayCurves& curves;
    const DisplayInput& input;
    InteractionAnimation& animation;
    std::array<float, columns> cur {}, prev {}, total {}, ref {};

    /** What a band's phase curve depends on; a cached curve is reused while it matches. */
    struct PhaseKey
    {
        bool valid = false, has = false, dynamics = false, lfo = false;
        int code = 0;
        float steepness = 0.0f, gain = 0.0f, frequency = 0.0f, q = 0.0f;
        double rotation = 0.0, rate = 0.0, curveRate = 0.0;
        bool operator== (const PhaseKey&) const noexcept;
    };
    /** The key of a band's phase curve at a sample rate (a creative band: code from 100). */
    PhaseKey keyOf (int band, double sampleRate) const noexcept;
    static constexpr int cachedModes = 3;
    std::vector<PhaseKey> phaseKeys;
    std::vector<std::array<float, columns>> phaseCurves;
    std::vector<juce::Point<float>> curvePoints, thinPoints;

    /** The picture of the latest render, its key, and the tiles of it that hold pixels (in
        the display's coordinates) and its runs of pixels; the largest phase it showed. */
    juce::Image keptView;
    std::uint64_t keptKey = 0;
    float keptScale = 0.0f, keptMaxPhase = 0.0f;
    bool keptValid = false;
    juce::RectangleList<int> keptTiles;
    KeptRuns keptRuns;

public:
    /** Pixels in the kept picture's runs (tests). */
    int keptPixels() const noexcept { return keptRuns.pixels; }
    /** Band phase curves computed afresh (not taken from the cache) since construction. */
    int phaseEvaluations = 0;
    /** Phase view pictures drawn afresh (not composited from the kept one) since construction. */
    int viewRenders = 0;

private:

    JUCE_DECLARE_NON_COPYABLE (PhaseView)
};
