#pragma once

#include "editor/eq_display/ClaimedJob.h"
#include "editor/eq_display/DirectRaster.h"
#include "editor/look/KeptCoverage.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class DisplayAnalyser;
class DisplayCurves;
class DisplayModel;
class DisplayPainter;
struct DisplayShared;
class RealFft;

/** The stereo width glow over the plot while the stereo widener is placed and on. In
    the global mode it follows the spectrum line and shows, per frequency, the share of
    side signal in the output, measured by a small spectrum analysis of the processor's
    stereo scope ring; in the bands mode every band whose width differs from 100 % (and
    the selected band) glows along its own curve, thicker and whiter the wider it is.

    The frame update runs update() every frame; the paint draws drawWidthGlow() before
    the phase view. Message thread. */
class WidthDisplay
{
public:
    static constexpr int points = 84;
    static constexpr int numBands = 100;
    static constexpr int columns = 320;
    static constexpr int scopeFrames = 2048;

    WidthDisplay (DisplayModel&, DisplayAnalyser&, DisplayCurves&, DisplayPainter&, const DisplayShared&);
    ~WidthDisplay();

    /** One frame: eases the fades and band widths and runs the analysis; true when
        something visible changed. */
    bool updateWidthDisplay (float step);
    /** Refreshes the analysis points, side shares and levels from the newest scope frames. */
    void analyseStereoWidth (float step);
    /** Where the strands are made: a pool asked for only when there are strips to make
        strands for (a pool is made on first asking, and its threads wake while it lives),
        or nullptr to make them in the draw. */
    using PoolSource = std::function<juce::ThreadPool*()>;
    /** Lays out the strips the next drawWidthGlow draws into `g` (its clip as the draw will
        meet it) and, when there are strips and `pool` gives a pool, starts their strands'
        lines and coverage there, so that they are made while the layers under the glow are
        drawn. */
    void startWidthGlow (juce::Graphics&, const float* columnX, const PoolSource& pool);
    /** The global strip and the band strips; columnX: the 320 column positions. Draws what
        startWidthGlow laid out, or lays it out here where no start came first. */
    void drawWidthGlow (juce::Graphics&, const float* columnX);

    struct WidthGlowPoint
    {
        float x = 0.0f, y = 0.0f, thickness = 0.0f, mix = 0.0f, brightness = 0.0f;
    };
    static constexpr int strands = 13;
    juce::ColourGradient widthGlowGradient (const std::vector<WidthGlowPoint>& strip, float alpha, float factor) const;
    /** Dark grey through light grey to white as mix goes 0 -> 1 (smoothstepped). */
    static juce::Colour widthGlowColour (float mix) noexcept;
    /** An 84-point curve read at a frequency, log-interpolated between the points. */
    float interpolateWidthCurve (float frequency, const std::array<float, points>& curve) const noexcept;
    /** How much of a band's simplified response lies at a frequency (0..1). */
    float bandWidthWeight (int band, float frequency) const noexcept;
    /** A band strip's largest half height for a width (1 = 100 %, up to 3). */
    static float bandWidthThickness (float width, float plotHeight) noexcept;

    // --- State ----------------------------------------------------------------------------
    std::array<float, points> widthFrequencies {}, sideShare {}, widthLevel {};
    float widthSampleRate = 0.0f;
    std::array<float, numBands> bandWidthShow {}, bandWidthValue {};
    float widthGlobalFade = 0.0f, widthBandsFade = 0.0f;
    float widthAnimTime = 0.0f, widthIdleTime = 0.0f;
    std::uint32_t widthLastCounter = 0;
    bool widthFresh = false, widthHasData = false;

    /** The strips the latest draw made (read by tests): the global one and per band. */
    std::vector<WidthGlowPoint> globalStrip;
    std::array<int, numBands> bandStripPoints {};
    std::array<float, numBands> bandStripTop {};
    /** Keeps the band strips' body outlines between paints (tests compare with fills
        made afresh every paint). */
    bool keepBandBodies = true;
    /** Band strip body outlines made afresh since construction (tests). */
    int bandBodiesRemade() const noexcept { return bandBodies.remade; }

private:
    float parameter (std::atomic<float>* p) const noexcept { return p != nullptr ? p->load (std::memory_order_relaxed) : 0.0f; }
    double analysisRate() const noexcept;

    DisplayModel& model;
    DisplayAnalyser& analyser;
    DisplayCurves& curves;
    DisplayPainter& painter;
    const DisplayShared& shared;
    std::unique_ptr<RealFft> fftLeft, fftRight;
    std::vector<float> widthWindow;
    std::array<std::atomic<float>*, numBands> bandWidthParams {};
    bool bandWidthParamsResolved = false;
    std::atomic<float>* wdOn = nullptr;
    std::atomic<float>* wdMode = nullptr;
    std::atomic<float>* bypass = nullptr;
    std::vector<WidthGlowPoint> strip;
    std::vector<float> smoothScratch;

    /** A strip laid out for drawing: its points, fade and phase, and each strand's line and
        its strokes' coverage (slot 2 j: strand j's wide stroke, 2 j + 1: its thin one). */
    struct StripStrands
    {
        std::vector<WidthGlowPoint> points;
        float alpha = 0.0f, phase = 0.0f;
        /** A band strip whose bodies are kept in bandBodies. */
        bool keptBodies = false;
        std::array<std::vector<juce::Point<float>>, strands> lines;
        std::array<directraster::GentleCoverage, 2 * strands> strokes;
        /** The three body outlines and their coverage, where they are not kept in
            bandBodies. */
        std::array<juce::Path, 3> bodies;
        std::array<PathCoverage, 3> bodyCoverages;
    };
    /** A share of the strands (every parts-th from `part`) of every laid-out strip. */
    class StrandShare : public ClaimedJob
    {
    public:
        StrandShare()
            : ClaimedJob ("width strands")
        {
        }
        WidthDisplay* owner = nullptr;
        int part = 0;

    private:
        void work() override { owner->makeStrands (part); }
    };
    static constexpr int strandParts = 3;
    static_assert (strandParts == 3, "each share outlines one of the three bodies");

    /** Lays the strips out (the points, fades and phases the draw takes). */
    void layOutStrips (juce::Graphics&, const float* columnX);
    StripStrands& nextStrip();
    /** Strand j's line and strokes' coverage for every laid-out strip, for j = part, part +
        strandParts, ... (any thread: reads only what layOutStrips left). */
    void makeStrands (int part);
    /** Returns once the started strands are made. */
    void finishStrands();
    /** One strip: a soft body and 13 animated strands through the points. bodies: where
        the body's three outlines are kept from frame to frame (a band strip holds still
        while its band does), or null to make them afresh. */
    void drawWidthStrip (juce::Graphics&, StripStrands&, keptcoverage::KeptFills* bodies);

    std::vector<StripStrands> strips;
    size_t stripCount = 0;
    bool laidOut = false;
    float strandTime = 0.0f;
    juce::Rectangle<int> strandClip, bodyClip;
    juce::Point<int> strandOffset, bodyOffset;
    bool bodyFramed = false;
    /** Each share's points for the body outlines. */
    std::array<std::vector<juce::Point<float>>, 3> shareLine, shareThin;
    std::array<StrandShare, strandParts> strandShares;
    juce::ThreadPool* strandPool = nullptr;
    /** Kept between frames so that drawing a strip allocates nothing once warmed up. */
    void addThinned (juce::Path&, bool startNew);
    /** Fills a path with the gradient the context is already set to. */
    void fill (juce::Graphics&, const juce::Path&, const juce::ColourGradient&, const PathCoverage* made = nullptr);
    /** The outline of body `c` (1, 0.66 or 0.33 of the strip's thickness) of `strip`. */
    static void makeBody (const std::vector<WidthGlowPoint>& strip, float c, std::vector<juce::Point<float>>& line,
                          std::vector<juce::Point<float>>& thin, juce::Path& outline);
    std::vector<juce::Point<float>> linePoints, thinPoints;
    juce::Path shape, stroked;
    directraster::GradientScratch gradientScratch;
    /** The band strips' body outlines and coverages, in drawing order, and the numbers
        one is made from. */
    keptcoverage::KeptFills bandBodies;
    std::vector<float> bodyKey;

    JUCE_DECLARE_NON_COPYABLE (WidthDisplay)
};
