#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include "dsp/eq/CreativeFilterSpec.h"
#include "editor/eq_display/BackdropTint.h"
#include "editor/eq_display/BandCurves.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TAVIAudioProcessor;
class RealFft;
struct AnalysisRing;

/** One line of a band's value readout: its area, text and kind (0 frequency, 1 gain,
    2 Q, 3 slope). */
struct ReadoutCell
{
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    juce::String text;
    std::int32_t kind = 0;
};

/** The display's own holder of a background image or video frame: mode (0 none, 2 video),
    the lock the frame is taken under, the frame, its generation and the frame width the
    decoder should aim for. */
struct DisplayBackgroundMedia
{
    std::int32_t mode = 0;
    juce::CriticalSection lock;
    juce::Image frame;
    std::int32_t generation = 0;
    std::atomic<std::int32_t> targetWidth { 0 };
};

/** The analyser and curve component of the equaliser screen. It holds the per-frame
    state of the 100 bands (animated nodes, view and lanes, curve tables), turns the
    processor's analysis rings into a smoothed spectrum with peak lines, and asks for
    repaints at a rate that follows the display's refresh and the paint's cost. Its
    frame update (`tick`) advances everything; paint only draws what it leaves.

    The object is several megabytes of inline arrays: allocate it on the heap. Everything
    runs on the message thread. */
class EqDisplay : public juce::Component
{
public:
    /** The curve snapshot that the home page and the INSTANCES panel draw from. */
    struct Thumb
    {
        std::uint64_t generation = 0;
        bool hasSpectrum = false;
        int usedCount = 0;
        std::array<float, BandCurveTables::columns> spectrum {}, curveX {}, curveY {};
        float zeroDbY = 0.5f;
    };
    Thumb curveSnapshot;
    /** Takes a fresh snapshot of the curves while the display itself is hidden. */
    void captureCurveSnapshot() { ++curveSnapshot.generation; }

    static constexpr int numBands = 100;
    static constexpr int columns = BandCurveTables::columns;
    static constexpr int maxHalf = 32768;     // the largest FFT's half size
    static constexpr int ringSize = 131072;

    explicit EqDisplay (TAVIAudioProcessor&);
    ~EqDisplay() override;

    // --- Callbacks set by the editor; each is called only when set -----------------------
    std::function<void (int)> onBandSelected;
    std::function<void (int)> onBandRightClick;
    std::function<void (int, int)> onRingTypeChosen;
    std::function<void (int, juce::Rectangle<int>)> onSlopeMenu;
    std::function<void (int, int)> onRingChannelChosen;
    std::function<void()> onRingOpened;
    std::function<void (int)> onToggleBandOn;
    std::function<void (int, int)> onRingPhaseChosen;
    std::function<void (int)> onRangeStep;
    std::function<void()> onCloseCard;
    std::function<void (juce::Point<float>)> onPointerOverControls;
    std::function<void (juce::Point<float>, bool)> onPointerReleasedOverControls;

    // --- Settings ------------------------------------------------------------------------
    void setView (int view);
    void setShowReadouts (bool);
    void setShowPhase (bool);
    void setAnalyzerOn (bool);
    void setAnalyzerPre (bool);
    void setAnalyzerSpeed (int speed);
    void setAnalyzerSmoothing (int mode);
    void resized() override;
    void paint (juce::Graphics&) override;

    // --- Queries -------------------------------------------------------------------------
    int currentView() const noexcept { return view3D ? 3 : laneMode; }
    bool hasTwoLanes() const noexcept { return laneMode == 1 || laneMode == 2; }
    bool is3DActive() const noexcept { return view3D && ! view3DFlat; }
    bool isSideView() const noexcept;
    bool isRingShown() const noexcept { return ringOpen || ringFade > 0.0f; }
    bool isRepaintIdle() const noexcept { return framesSinceRepaint == 0 || framesSinceRepaint > 6; }
    double sampleRate() const noexcept;
    juce::uint32 analyzerColour() const noexcept;
    juce::uint32 analyzerColourDim() const noexcept;
    float focusGlow() const noexcept;
    float focusStrength() const noexcept { return focusGlow(); }
    juce::Image createLayerImage (juce::Image::PixelFormat, int width, int height, bool clear) const;

    // --- Band parameters -----------------------------------------------------------------
    float bandValue (int band, const char* name) const noexcept;
    juce::RangedAudioParameter* findBandParameter (int band, const juce::String& suffix) const;
    void setBandParameter (int band, const juce::String& suffix, float value);
    int effectiveBandType (int band) const noexcept;
    static bool shapeHasGain (int code) noexcept;
    bool bandHasGain (int band) const noexcept { return shapeHasGain (effectiveBandType (band)); }
    bool bandShowsDynamics (int band) const noexcept;
    CreativeFilterSpec makeCreativeFilterSpec (int band) const noexcept;
    double bandRotation (int band) const noexcept;
    float modulatedFrequency (int band) const noexcept;
    float modulatedQ (int band) const noexcept;
    std::int32_t bandStateHash() const noexcept;

    // --- Geometry ------------------------------------------------------------------------
    struct LaneSpan { float top = 0.0f, bottom = 0.0f; };
    float frequencyToX (float hz) const noexcept;
    float xToFrequency (float x) const noexcept;
    float bandX (int band) const noexcept;
    LaneSpan laneBounds (int lane) const noexcept;
    float gainToY (float gain, int lane) const noexcept;
    float yToGain (float y, int lane) const noexcept;
    int laneAtY (float y) const noexcept;
    int laneOfBand (int band) const noexcept;
    bool laneIsOff (int lane) const noexcept;
    bool bandLaneIsOff (int band) const noexcept;
    float nodeY (int band) const noexcept;
    juce::Point<float> nodePosition (int band) const noexcept;
    juce::Point<float> nodeAnchor (int band) const noexcept;

    // --- Band operations -----------------------------------------------------------------
    int countPickedBands() const noexcept;
    void deleteBand (int band);
    void deletePickedBands();
    void deleteSelectedOrPicked();
    void pickAllUsed();
    void selectNextUsedBand (int step);
    void updateBoxPick();
    int buildBandReadout (int band, juce::Rectangle<float>& panel, std::array<ReadoutCell, 4>& lines) const;
    int typeForFrequency (float hz) const noexcept;
    void openRing();
    void setCameraPreset (int preset);
    void openValueEntry (int band, int kind);
    void commitValueEntry (bool commit);
    void placeBandPopup() {}
    void placeValueEntry();

    // --- Curves --------------------------------------------------------------------------
    void setCurveSampleRate (double fs) noexcept { curves.setSampleRate (fs); }
    void computeBandCurve (int code, float gain, float frequency, float q, float steepness, float* out,
                           const CreativeFilterSpec* spec) const noexcept;
    bool addBandExtraStages (int band, float* curve) const noexcept;
    bool computeBandPhase (int band, int phaseMode, double fs, float* out) const noexcept;
    void addRotationPhase (int band, double fs, float* out) const noexcept;

    // --- Frame update --------------------------------------------------------------------
    void tick (double nowMs);
    bool animateNodes (float step);
    static bool springQ (float step, float& shown, float& velocity, float target) noexcept;
    bool animateInteraction (float step);
    void drawBoxPick (juce::Graphics&) const;
    void drawSaturationAura (juce::Graphics&, int band, float x, float y, float nodeRadius, float opacity) const;

    // Steps of the frame update whose displays are not built yet: they report no change.
    bool animateCamera (float) { return false; }
    bool updateBackdrop (float, double) { return false; }
    bool recordTerrainHistory (double) { return false; }
    bool updateHarmonics (double, float) { return false; }
    bool updateSaturationFeed (float) { satFeedActive = false; return false; }
    void updateSaturationDisplay (float) {}
    bool updateResonanceMarks (float) { return false; }
    bool updateMaskOverlay (float) { return false; }
    bool updateResonanceOverlay (float) { return false; }
    bool updateWidthDisplay (float) { return false; }
    float updateUnmaskSpectra (float, float) { return 0.0f; }
    void resetUnmaskSpectra() {}

    // --- Analyser ------------------------------------------------------------------------
    void configureAnalyzer (double rate);
    bool updateAnalyzer (float step);
    void readSpectrumFrame (const AnalysisRing& ring, float* rawOut, float& outOfBand);
    float smoothOverTime (const float* raw, float* smoothed, float* levelOut, float attack, float release) noexcept;
    void smoothAcrossFrequency (float* levels) noexcept;
    float spectrumAt (const float* levels, float x, double nyquist) const noexcept;
    bool maskFeedWanted() const noexcept;

    // --- Input ---------------------------------------------------------------------------
    // Pointer editing, lookup and deletion (EqDisplayInput.cpp, EqDisplayDrag.cpp), the
    // right-click ring (EqDisplayRing.cpp), keys, wheel and double-click (EqDisplayKeys.cpp).

    /** A band to create: frequency (used when above 0), gain, Q and type (negative: chosen
        from the frequency). */
    struct BandSpec
    {
        float frequency = 0.0f, gain = 0.0f, q = 1.0f;
        std::int32_t type = -1;
    };

    /** One marked resonance. Nothing in the system detects resonances yet, so the list
        stays empty; the code around it is ready for a detector. */
    struct ResonanceMark
    {
        std::int32_t id = 0;
        float frequency = 1000.0f, level = 0.0f, depth = 0.0f, q = 1.0f, score = 0.0f, confidence = 0.0f;
        bool confirmed = false;
    };

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;

    /** Creates a band in the first free slot at a point of the plot; -1 when all 100
        slots are used (nothing changes then). */
    int addBandAt (juce::Point<float> point, std::optional<BandSpec> spec = std::nullopt);
    void beginBandDrag (int band, juce::Point<float> point);
    /** Writes frequency and gain of the dragged band (and its picked partners) from
        dragPoint; the gestures are open since the drag began. */
    void applyBandDrag();
    /** One step of a value text drag: the new plain value, clamped to the parameter's
        range, written to the band. */
    float dragValueText (int band, int kind, float value, float delta, bool fine);

    /** The used band of this view whose node is under the point, -1 none. */
    int nodeAt (juce::Point<float>) const noexcept;
    /** The kind (0 frequency, 1 gain, 2 Q, 3 slope) of the readout value text under the
        point, with its band; -1 none. */
    int valueTextAt (juce::Point<float>, int& band) const;
    bool readoutPanelContains (juce::Point<float>) const;
    /** The box of the standing delete prompt beside its band's node. */
    juce::Rectangle<float> deletePromptBox() const noexcept;
    bool deletePromptStands() const noexcept { return deletePrompt.band >= 0 && ! deletePrompt.dismissed; }

    int bandNearFrequency (float hz) const noexcept;
    float fixedAmountNear (float hz) const noexcept;
    int fixAllResonances();
    bool resonanceMarkAt (juce::Point<float>, std::int32_t& id) const noexcept;
    int pressResonance (std::int32_t id, juce::Point<float>);
    const ResonanceMark* findResonanceMark (std::int32_t id) const noexcept;
    float resonanceMarkX (const ResonanceMark&) const noexcept;
    static float resonanceVisibility (const ResonanceMark&) noexcept;
    /** Harmonic markers under the point (set id, harmonic number). No harmonic sets are
        detected yet, so no marker is ever hit. */
    bool harmonicMarkerAt (juce::Point<float>, std::int32_t& set, std::int32_t& number) const noexcept;

    void ringHover (juce::Point<float>);
    void ringClick (juce::Point<float>);
    void closeRing() noexcept;
    /** The ring, whenever ringFade is above 0 (the paint calls it last). */
    void drawRing (juce::Graphics&) const;
    void drawRightClickRing (juce::Graphics& g) const { drawRing (g); }
    static float ringPulse (float amount, float seconds) noexcept;

    /** Wheel deltas in the display's own unit, in which one notch of an ordinary wheel
        is wheelUnitsPerNotch on every platform (JUCE reports different amounts per notch
        on each). Every wheel rule reads deltas through this and nowhere else. */
    static constexpr float wheelUnitsPerNotch = 0.47f;
    static float platformWheelDeltaPerNotch() noexcept;
    static juce::MouseWheelDetails normaliseWheel (const juce::MouseWheelDetails&) noexcept;

    /** The time the input stamps (creation, ring press, the 40 ms drag rule): the
        processor's editor clock. */
    double inputNowMs() const;

    juce::Point<float> ringPressAt, ringCentre;
    double bandCreatedAt = -1.0e9;
    std::int32_t hoverHarmonicNumber = 0, activeHarmonicSet = -1, activeHarmonicNumber = 0;
    struct MarkerDrag
    {
        bool active = false, gestureOpen = false, defaultGain = false;
        std::int32_t band = -1, harmonicSet = -1, resonanceId = -1;
        float startGain = 0.0f;
        juce::Point<float> pressAt;
    } markerDrag;
    struct CameraDrag { bool active = false, moved = false; juce::Point<float> last; } cameraDrag;
    struct NodeDrag3D { bool active = false; juce::Point<float> offset; } nodeDrag3D;
    std::int32_t depthDragBand = -1;
    struct DepthDrag
    {
        float startY = 0.0f, depth = 0.0f;
        bool mode3D = false;
        juce::Point<float> last;
    } depthDrag;
    float rangeWheelAccum = 0.0f, slopeWheelAccum = 0.0f;
    std::array<ResonanceMark, 64> resonanceMarks {};
    std::int32_t resonanceMarkCount = 0;
    float resonanceFade = 0.0f, resonanceLabelFade = 0.0f;
    std::int32_t resonanceLabel = -1;
    // --- End of input --------------------------------------------------------------------

    // --- State (read by paint, the editor and the other display parts) --------------------
    TAVIAudioProcessor& processor;

    // 3D view
    bool view3D = false;
    std::int32_t cameraPreset = 0;
    bool view3DFlat = true;
    float cameraYaw = 0.0f, cameraPitch = 0.0f, cameraZoom = 1.0f;
    float cameraYawTarget = 0.0f, cameraPitchTarget = 0.0f, cameraZoomTarget = 1.0f;
    float cameraEaseA = 0.0f, cameraEaseB = 0.0f;
    bool altHeld3D = false;

    // Pointer
    std::int32_t selectedBand = -1, dragBand = -1, hoverBand = -1;
    std::int32_t laneMode = 0;
    std::int32_t bandStateHashSeen = 0;
    bool dragMovesGain = false, dragApplyPending = false, pointerInside = false;
    bool needsRepaint = true, layersDirty = true, emptyPressPending = false;
    bool shiftUsedWithPointer = false, shiftOverDisplay = false;
    juce::Point<float> emptyPressAt, pointerAt, dragPoint, lastDragAt;

    // Background
    DisplayBackgroundMedia backgroundMedia;
    BackdropTint backdrop;
    float backdropAmount = 0.6f;
    std::int32_t backdropFrameSeen = 0;
    double createdAt = 0.0;

    // Nodes
    std::array<float, numBands> nodeStageSum {}, nodeFrequency {}, nodeGain {}, nodeQ {}, nodeSteepness {},
                                nodeRadius {}, nodeHighlight {}, nodeAppear {}, nodeScale {}, qVelocity {};
    std::array<bool, numBands> usedLastFrame {};
    float qFlash = 0.0f;
    std::array<float, numBands> dynGainOffset {}, modFreqOctaves {}, modGainOffset {}, modQOctaves {};

    // Range and readout
    float dbRange = 25.0f, dbRangeTarget = 25.0f;
    float readoutFade = 0.0f, readoutHintFade = 0.0f, readoutOffset = 18.0f;
    std::int32_t readoutBand = -1, valueDragKind = -1, valueDragBand = -1, hoverValueKind = -1, hoverValueBand = -1;
    float valueDragValue = 0.0f;
    juce::Font readoutFont { 11.0f };

    // Interaction animation
    float addHintRamp = 0.0f, addHintVisibility = 0.0f, addHintHold = 0.0f;
    bool addHintFadingOut = false, pickingActive = false, pickingEnded = false;
    juce::Point<float> addHintFadePoint;
    float addHintFadeVisibility = 0.0f;
    std::int32_t hoverType = 0;
    std::array<float, 5> typePreviewFade {};      // Low cut, Low shelf, Bell, High shelf, High cut
    std::int32_t focusBand = -1;
    float focusFade = 0.0f, selectedBandActivity = 0.0f;
    std::int32_t hoverHarmonic = -1, hoverResonance = -1;
    std::array<float, numBands> satGlow {}, placeFlash {}, phaseModeBlend {};
    std::array<std::int32_t, numBands> lastPlace {}, lastPhaseMode {}, previousPhaseMode {};
    float satPhase = 0.0f;
    std::int32_t soloMode = -1;
    float soloChipTimer = -1.0f;
    struct DeletePrompt { std::int32_t band = -1; bool dismissed = false, pointerOver = false; } deletePrompt;
    float deletePromptFade = 0.0f, deletePromptHoverFade = 0.0f;
    bool ringArmed = false, ringOpen = false, ringSticky = false;
    double ringPressTime = 0.0;
    std::int32_t ringBand = -1;
    std::int32_t ringHoverType = -1, ringHoverButton = -1, ringHoverLabel = -1, ringHoverChannel = -1, ringHoverPhase = -1;
    bool ringChannelRowOpen = false, ringPhaseRowOpen = false;
    float ringFade = 0.0f;
    struct RingGroup
    {
        std::int32_t lastHovered = -1;
        std::array<double, 10> hoverSince {};
        std::array<float, 10> fade {};
        float rowFade = 0.0f;
    };
    std::array<RingGroup, 5> ringGroups {};       // items, buttons, pills, channel chips, phase chips
    bool phaseView = false;
    float phaseViewFade = 0.0f, phaseInvertFade = 0.0f;
    float phaseScaleTarget = 90.0f, phaseScaleShown = 90.0f, phaseMaxShown = 0.0f;
    float gainFlash = 0.0f, freqFlash = 0.0f, slopeFlash = 0.0f, freqFlashPhase = 0.0f;
    float gainFlashSign = 0.0f, freqFlashSign = 0.0f, slopeFlashSign = 0.0f;
    std::int32_t flashBand = -1;
    float flashFreq = 0.0f, flashGain = 0.0f;
    std::int32_t flashSlopeStep = -1;
    std::int32_t valueEntryBand = -1, valueEntryKind = -1;

    // Module strip flags, written by the editor every frame
    bool harmonicsPlaced = false, resonancePlaced = false, unmaskPlaced = false, widenerPlaced = false;

    // Picking
    std::array<bool, numBands> picked {}, pickedAtBoxStart {};
    bool boxActive = false, groupDrag = false;
    juce::Point<float> boxStart, boxEnd;
    std::array<float, numBands> groupStartFreq {}, groupStartGain {};

    // Frame timing and repaint bookkeeping
    double lastTickMs = 0.0, lastAnalyzerMs = 0.0;
    bool useNativeImages = false;
    std::int32_t framesSinceRepaint = 100;
    double frameMsAverage = 16.7, paintMsAverage = 0.0;
    std::int32_t repaintEvery = 1, repaintFrameCount = 0, everyDownCount = 0, paintCount = 0, paintCountAtLog = 0;
    std::int32_t perfTicks = 0;
    double perfWindowStartMs = 0.0;
    std::array<std::int32_t, 8> perfCounters {};  // state, shown, anims, harm, sat, res, mask, rescut
    bool repaintPending = false, fullRepaintPending = false;
    /** Where the statistics line goes; taken from "TAVI_PERFLOG" at the first tick unless
        set before it. Empty: no statistics. */
    juce::String perfLogPath;
    bool perfLogResolved = false;

    // Analyser settings and state
    bool analyzerOn = true, analyzerPre = false, readoutsOn = true;
    std::int32_t analyzerSpeed = 3, analyzerSmoothing = 0;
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
    std::vector<double> powerScratch;
    std::array<double, maxHalf + 1> prefixSums {};
    std::int32_t lastGeneration = 0;
    bool lastSourcePre = false;
    float idleSeconds = 0.0f;
    bool feedIdle = false;
    bool clearedWhileOff = false;
    bool maskFeedActive = false;
    float maskFade = 0.0f;
    std::int32_t maskGeneration = 0;
    float maskIdleSeconds = 0.0f;
    bool satFeedActive = false;
    float satFade = 0.0f;

    // Curves
    BandCurveTables curves;
    const std::array<float, columns>& columnFreq = curves.columnFreq;
    std::array<std::int32_t, numBands> phaseModes {}, phaseModesPrevious {};

    juce::TextEditor valueEntry;

    // Parameter pointers, resolved once (null when missing)
    using Raw = std::atomic<float>*;
    std::array<std::array<Raw, 8>, numBands> bandParams {};     // freq gain q type on used slope bview
    std::array<std::array<Raw, 15>, numBands> advParams {};
    std::array<Raw, numBands> custParams {}, ttModeParams {}, ttTParams {}, ttNParams {};
    std::array<Raw, numBands> dynParams {}, dynRangeParams {}, specParams {}, lfoParams {};
    std::array<Raw, numBands> placeParams {}, soloParams {}, bphaseParams {}, protParams {}, pinvParams {};
    std::array<Raw, numBands> sdepthParams {}, satOnParams {}, satDriveParams {};
    std::array<Raw, 4> laneOffParams {};
    Raw ttOnParam = nullptr, phaseModeParam = nullptr, phaseInvParam = nullptr, phModeParam = nullptr;
    Raw harmOnParam = nullptr, resOnValue = nullptr, maskOnValue = nullptr, maskAmountParam = nullptr;
    Raw bypassParam = nullptr;
    bool satPointersResolved = false;

    // --- Painting ---------------------------------------------------------------------------
    // The layers paint draws in order, their caches, the band curve cache and the test hook
    // that records the layer order. Everything here is read and written inside paint only,
    // except the cache flags the frame update sets.

    /** Adds the paint's duration (capped at 100 ms) into the moving average on leaving
        paint by any path. */
    struct PaintTimer
    {
        explicit PaintTimer (double& average, double (*clock)() = nullptr) noexcept;
        ~PaintTimer();
        double& average;
        double (*clock)();
        double start;
    };

    /** A cached layer image with the key and pixel scale it was rendered for. */
    struct CachedLayer
    {
        juce::Image image;
        std::uint64_t key = 0;
        float scale = 0.0f;
    };

    /** The inputs of a band's last computed curve. */
    struct CurveInputs
    {
        std::int32_t shape = 0;
        double gain = 0.0;
        float frequency = 0.0f, q = 0.0f, slope = 0.0f;
        double rate = 0.0;
        bool valid = false;
    };

    /** What one paint hands to the band areas of a lane. */
    struct BandAreaArgs
    {
        const std::array<float, BandCurveTables::columns>* columnX = nullptr;
        float opacity = 1.0f;
        bool bypassed = false;
    };

    /** The trace range of one paint. */
    struct TracePaintArgs
    {
        float width = 0.0f, startX = 0.0f, endX = 0.0f;
        double nyquist = 22050.0;
    };

    /** The analyser layer target of one paint with its change bounds. */
    struct SpectrumPaintArgs
    {
        juce::Image* image = nullptr;
        int columns = 0, rows = 0;
        float scale = 1.0f;
        int block = 1;
        float width = 0.0f;
        juce::Rectangle<float> dirty;
        int nearDistance = 1, farDistance = 2;
        double nyquist = 22050.0;
        int minX = 0, minY = 0, maxX = -1, maxY = -1;
        bool drew = false;
    };

    static constexpr std::uint64_t hashStart = 0x14650fb0739d0383ull;
    static std::uint64_t hashWord (std::uint64_t key, std::uint64_t word) noexcept { return (key ^ word) * 0x100000001b3ull; }
    static std::uint64_t hashFloat (std::uint64_t key, float value) noexcept;
    /** The layers are native images unless there is no window or it draws in software. */
    static bool rendererIsNative (bool hasPeer, const juce::String& engineName) noexcept;

    void renderGridImage (float scale);
    float spectrumY (float x, double nyquist, float bottom, float height) const noexcept;
    float spectrumLevel01 (float x, float level) const noexcept;
    void updateBandCurves (bool bypassed);
    std::uint64_t curveLayerKey (float shade, bool gridInLayer, bool bypassed, float focus) const noexcept;
    void drawBandAreas (const BandAreaArgs&, juce::Graphics&, int lane);
    void drawAnalyserLayer (juce::Graphics&, float scale, float upperBottom, float upperHeight, float lowerTop,
                            float plotBottom, float lowerHeight, double nyquist, float focus);
    void buildTracePath (const TracePaintArgs&, const float* levels, float bottom, float height,
                         juce::Path& linePath, juce::Path& fillPath) const;
    void fillUnderTrace (juce::Graphics&, const juce::Path& fillPath, juce::Colour, float bottom, float alpha) const;
    void drawGlowLine (juce::Graphics&, const juce::Path&, juce::Colour, float bottom, float opacity) const;
    void drawSpectrumImage (SpectrumPaintArgs&, const float* levels, float top, float bottom, float height,
                            juce::Colour, float opacity);
    void drawMinusInfLabel (juce::Graphics&, float x, float y) const;
    void drawNewBandPreview (juce::Graphics&, const std::array<float, BandCurveTables::columns>& columnX, float width, float height);
    void drawBandMarkers (juce::Graphics&, bool bypassed, float focus);
    void drawBandReadout (juce::Graphics&);
    /** Value text the field opens with: 2 decimals (3 for Q) without trailing zeros, a
        "+" before positive gains. */
    static juce::String valueEntryText (int kind, float value);

    // Later layers: each draws nothing until its display exists.
    void drawAnalyzerTrace (juce::Graphics&, float, float, float, float, double) {}
    void drawTraceOverlay (juce::Graphics&, const juce::Path*, float, float, double) {}
    void drawFocusHighlight (juce::Graphics&, float, float, double) {}
    void drawHarmonicsLayer (juce::Graphics&) {}
    void drawResonances (juce::Graphics&) {}
    void drawMaskOverlay (juce::Graphics&) {}
    void drawResonanceOverlay (juce::Graphics&) {}
    void drawSummedResponse (juce::Graphics&, const std::array<float, BandCurveTables::columns>&) {}
    void drawPhaseCurves (juce::Graphics&, double, bool, const std::array<float, BandCurveTables::columns>&) {}
    void drawPhaseOverlay (juce::Graphics&, double, bool) {}
    void drawHarmonicMarkers (juce::Graphics&) {}
    void drawResonanceFixMarker (juce::Graphics&) {}
    void drawSoloChip (juce::Graphics&) {}
    void drawTerrain3D (juce::Graphics&) {}
    void drawCameraPresetButtons (juce::Graphics&) {}
    void drawDepthHint (juce::Graphics&) {}

    CachedLayer backdropLayer, curveLayer;
    std::uint64_t previousCurveKey = 0;
    float previousCurveScale = 0.0f;
    std::int32_t curveKeyChanges = 0;
    juce::Image analyserLayer;
    juce::Rectangle<int> analyserDrawn;
    juce::Image gridImage;
    float gridScale = 1.0f;
    std::int64_t gridRebuilds = 0;
    std::array<std::array<float, columns>, numBands> bandCurves {};
    std::array<CurveInputs, numBands> bandCurveCache {};
    std::array<bool, numBands> bandCurveValid {};
    std::array<float, columns> paintColumnX {};
    std::array<float, columns> curveScratch {};
    juce::Path liveTracePath, liveFillPath;
    bool liveTraceDrawn = false;
    std::vector<float> traceYScratch, rowFadeScratch;
    /** Number of band curves paint evaluated (cache misses), for the cache's tests. */
    std::int64_t curveEvaluations = 0;
    /** When set, paint appends the name of every layer it draws, in order. */
    std::vector<juce::String>* paintTrace = nullptr;
    /** Where paint reads the renderer's name; the window's peer when empty (tests fake it). */
    std::function<juce::String()> rendererName;
    bool valueEntryCommitting = false;
    float pointerLineFade = 0.0f;
    /** The main lane's analyser alpha of the latest paint that drew the analyser. */
    float analyserMainAlpha = 1.0f;
    /** The block size of the analyser shapes at a pixel scale: the integer scale from 2 up,
        else 1. */
    static int analyserBlock (float scale) noexcept;
    /** A new node's size factor as it appears (0..1): grows from 0 with a slight
        overshoot, 1 from 0.55 on. */
    static float markerPop (float appear) noexcept;
    /** A node's alpha: 40 % while off or in a switched-off lane, faded in until 1/6. */
    static float markerAlpha (float appear, bool active) noexcept;

private:
    static float readRaw (Raw p, float fallback = 0.0f) noexcept { return p != nullptr ? p->load (std::memory_order_relaxed) : fallback; }
    bool bandUsed (int band) const noexcept { return bandValue (band, "used") > 0.5f; }
    void initialiseNode (int band) noexcept;
    void writeStatisticsLine (double nowMs);
    void repaintAfterTick();
    int effectivePhaseMode (int band) const noexcept;
    float bandGainTarget (int band) const noexcept;
    bool rotationTerms (int band, double fs, double& e, double& c, int& d) const noexcept;
    void clearAnalyserRows() noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqDisplay)
};

/** The opaque grey of a band: levels 1.0, 0.52, 0.8, 0.36, 0.92, 0.64 by band modulo 6. */
juce::uint32 bandShade (int band) noexcept;
/** The same grey raised to at least 0.35. */
juce::uint32 bandShadeDim (int band) noexcept;
#include "editor/eq_display/ValueEntry.h"
