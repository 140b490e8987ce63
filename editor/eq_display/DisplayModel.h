#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "dsp/eq/CreativeFilterSpec.h"

#include <array>
#include <atomic>
#include <cstdint>

class NodeProjection;
struct EditorServices;

/** The kinds of a band's value readout lines. */
namespace ReadoutKind
{
    enum : int
    {
        frequency = 0,
        gain = 1,
        q = 2,
        slope = 3
    };
}

/** The display's views; the header's view box lists them with ids one above
    (`viewBoxId`). */
namespace DisplayView
{
    enum : int
    {
        stereo = 0,
        midSide = 1,
        leftRight = 2,
        threeD = 3
    };
}

/** The header view box's item id of a view. */
constexpr int viewBoxId (int view) noexcept
{
    return view + 1;
}

/** The band parameter suffix a frequency, gain or Q readout edits ("q" for the rest). */
inline const char* readoutParamSuffix (int kind) noexcept
{
    return kind == ReadoutKind::frequency ? "freq" : kind == ReadoutKind::gain ? "gain" : "q";
}

/** One line of a band's value readout: its area, text and kind (`ReadoutKind`). */
struct ReadoutCell
{
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    juce::String text;
    std::int32_t kind = 0;
};

/** What the equaliser display shows of each band, read from the processor: the band
    parameters through pointers resolved once, the band's shape code and what it can do,
    the view with its lanes, the plot geometry at the display's size and range, the
    animated node of every band, the selection and the readout card's cells.

    Plain C++: no component. The display sets its size when it is resized; the frame
    update moves the nodes and the range; the input changes the selection. Everything
    runs on the message thread. */
class DisplayModel
{
public:
    static constexpr int numBands = 100;

    explicit DisplayModel (const EditorServices&);

    const EditorServices& processor;

    // --- Size (the display's, in pixels) ---------------------------------------------------
    void setSize (int w, int h) noexcept { width = w; height = h; }
    int getWidth() const noexcept { return width; }
    int getHeight() const noexcept { return height; }

    // --- View and lanes --------------------------------------------------------------------
    std::int32_t laneMode = DisplayView::stereo;   // the lanes: DisplayView stereo, midSide or leftRight
    bool view3D = false;
    bool view3DFlat = true;                       // the 3D camera is parked (a 2D view, or not yet turned)
    bool altHeld3D = false;                       // Alt is down in the 3D view (the depth hint lights)
    /** What places the nodes while the 3D view is active (the 3D view's camera); set by
        the display. */
    const NodeProjection* projection = nullptr;

    int currentView() const noexcept { return view3D ? (int) DisplayView::threeD : laneMode; }
    bool hasTwoLanes() const noexcept { return laneMode == DisplayView::midSide || laneMode == DisplayView::leftRight; }
    bool is3DActive() const noexcept { return view3D && ! view3DFlat; }
    double sampleRate() const noexcept;
    juce::uint32 analyzerColour() const noexcept;
    juce::uint32 analyzerColourDim() const noexcept;

    // --- Range of the plot (dB) ---------------------------------------------------------
    float dbRange = 25.0f, dbRangeTarget = 25.0f;

    // --- Selection --------------------------------------------------------------------------
    std::int32_t selectedBand = -1;
    std::array<bool, numBands> picked {};
    /** Picked bands that are used in this view. */
    int countPickedBands() const noexcept;

    // --- Band nodes (eased by the node animation) -------------------------------------------
    std::array<float, numBands> nodeStageSum {}, nodeFrequency {}, nodeGain {}, nodeQ {}, nodeSteepness {},
                                nodeRadius {}, nodeHighlight {}, nodeAppear {}, nodeScale {}, qVelocity {};
    std::array<bool, numBands> usedLastFrame {};
    std::array<float, numBands> dynGainOffset {}, modFreqOctaves {}, modGainOffset {}, modQOctaves {};
    /** A node at its band's parameters, fully appeared. */
    void initialiseNode (int band) noexcept;

    // --- Band parameters ---------------------------------------------------------------------
    float frequency (int band) const noexcept { return bandRaw (band, 0); }
    float gain (int band) const noexcept { return bandRaw (band, 1); }
    float q (int band) const noexcept { return bandRaw (band, 2); }
    float typeValue (int band) const noexcept { return bandRaw (band, 3); }
    float onValue (int band) const noexcept { return bandRaw (band, 4); }
    float slope (int band) const noexcept { return bandRaw (band, 6); }
    /** "used" as this view sees it: 0 for a band created in another view. */
    float usedValue (int band) const noexcept;
    bool isOn (int band) const noexcept { return onValue (band) > 0.5f; }
    bool isUsed (int band) const noexcept { return usedValue (band) > 0.5f; }
    /** A slot no view uses, free for a new band. */
    bool isSlotFree (int band) const noexcept { return bandRaw (band, 5) < 0.5f; }

    /** The raw value of "freq", "gain", "q", "type", "on" or "slope" by the name's first
        letter; any other name is "used" (0 for a band of another view). */
    float bandValue (int band, const char* name) const noexcept;

    juce::RangedAudioParameter* findBandParameter (int band, const juce::String& suffix) const;
    /** Sets the plain value, snapped to the parameter's range, notifying the host; the
        caller opens and closes the gesture. */
    void setBandParameter (int band, const juce::String& suffix, float value);

    bool dynamicsOn (int band) const noexcept;
    bool spectralOn (int band) const noexcept;
    bool lfoOn (int band) const noexcept;
    bool soloOn (int band) const noexcept;
    float dynamicRange (int band) const noexcept;
    /** The band's "place" choice; STEREO when the band has none. */
    int place (int band) const noexcept;
    /** The band's "bphase" choice (0 global). */
    int bandPhase (int band) const noexcept;
    /** The band's depth in the 3D view: "sdepth" raw (0..100) and as 0..1. */
    float depthValue (int band) const noexcept;
    float depth01 (int band) const noexcept;
    bool saturationOn (int band) const noexcept;
    float saturationDrive (int band) const noexcept;
    /** The tonal/transient split: its global switch and a band's mode and offsets. */
    bool splitOn() const noexcept;
    int splitMode (int band) const noexcept;
    float splitTransient (int band) const noexcept;
    float splitTonal (int band) const noexcept;
    bool bypassed() const noexcept;
    bool phaseInverted() const noexcept;
    bool maskOn() const noexcept;
    /** "harm_on": the HARMONICS module is switched on. */
    bool harmonicsOn() const noexcept;
    /** "res_on": resonance control is switched on. */
    bool resonanceOn() const noexcept;

    // --- Shape and what it can do -------------------------------------------------------------
    /** The band's shape code from its "cust", "adv" and "type" (bandShapeCode). */
    int effectiveBandType (int band) const noexcept;
    static bool shapeHasGain (int code) noexcept;
    /** Whether a shape listens to the band's Q: all but Flat tilt, and creative models
        with the Q control. */
    static bool shapeHasQ (int code) noexcept;
    bool bandHasGain (int band) const noexcept { return shapeHasGain (effectiveBandType (band)); }
    bool bandShowsDynamics (int band) const noexcept;
    /** The gain a node heads for: the band's gain when its shape has gain, else 0. */
    float bandGainTarget (int band) const noexcept;
    CreativeFilterSpec makeCreativeFilterSpec (int band) const noexcept;
    double bandRotation (int band) const noexcept;
    /** The band's phase mode: its own "bphase" choice, else the global phase mode. */
    int effectivePhaseMode (int band) const noexcept;
    float modulatedFrequency (int band) const noexcept;
    float modulatedQ (int band) const noexcept;
    std::int32_t bandStateHash() const noexcept;

    // --- Geometry -------------------------------------------------------------------------------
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
    /** The node on screen: on the plot (x clamped to it), or in the active 3D view its
        projection into the scene. */
    juce::Point<float> nodePosition (int band) const noexcept;
    /** The same with the plot's x unclamped. */
    juce::Point<float> nodeAnchor (int band) const noexcept;

    // --- Readout card ---------------------------------------------------------------------------
    /** The readout setting ("readoutOn"): the card of the hovered, dragged or selected band. */
    bool readoutsOn = true;
    /** Vertical distance from the node to the card (eased by the interaction animation). */
    float readoutOffset = 18.0f;
    /** The font the cells are measured in; the paint keeps it to the font it draws with. */
    juce::Font readoutFont;
    int buildBandReadout (int band, juce::Rectangle<float>& panel, std::array<ReadoutCell, 4>& lines) const;

private:
    using Raw = std::atomic<float>*;
    static float readRaw (Raw p, float fallback = 0.0f) noexcept { return p != nullptr ? p->load (std::memory_order_relaxed) : fallback; }
    float bandRaw (int band, int slot) const noexcept
    {
        return band >= 0 && band < numBands ? readRaw (bandParams[(size_t) band][(size_t) slot]) : 0.0f;
    }

    int width = 0, height = 0;

    // Parameter pointers, resolved once (null when missing).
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

    friend struct DisplayModelProbe;   // tests: a band whose parameters are missing

    JUCE_DECLARE_NON_COPYABLE (DisplayModel)
};

/** The opaque grey of a band: levels 1.0, 0.52, 0.8, 0.36, 0.92, 0.64 by band modulo 6. */
juce::uint32 bandShade (int band) noexcept;
/** The same grey raised to at least 0.35. */
juce::uint32 bandShadeDim (int band) noexcept;
