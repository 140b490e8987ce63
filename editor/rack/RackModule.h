#pragma once

#include "dsp/rack/ModuleKinds.h"
#include "editor/rack/RackWidgets.h"
#include "processor/EditorServices.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

/** What the painter knows of one knob of a faceplate: where it stands, its caption and
    the scale printed around it. */
struct FaceplateKnob
{
    RackKnob* knob = nullptr;             // not owned
    float x = 0.0f, y = 0.0f;             // centre, faceplate pixels
    float diameter = 0.0f;
    juce::String label;                   // caption under the knob
    juce::StringArray scaleLabels;        // texts around the knob; empty: 11 plain ticks
    float labelShift = 0.0f;              // extra downward shift of the caption
    std::vector<float> tickValues;        // plain values at which the scale labels stand
    float labelHeight = 0.0f;             // caption font height; 0: automatic
};

/** One switch of a faceplate with the labels printed above and below it. */
struct FaceplateSwitch
{
    RackSwitch* sw = nullptr;             // not owned
    juce::String upperLabel, lowerLabel;
};

/** A knob that a set switch moves between three parameter sets ("px_" + base, "px_m" +
    base, "px_s" + base). */
struct VariantKnob
{
    RackKnob* knob = nullptr;             // not owned
    juce::String baseSuffix;
    std::vector<float> snapValues;
};

/** The faceplate of the module in one bay: 80 px wide for a one-bay module, 160 px for
    one that fills two bays, always 300 px high. It shows the module's knobs and switches,
    its meter, lamp or model readout, the IN lamp and the EDIT and remove buttons, follows
    the parameters and the bay's meters once per frame and writes parameters only as host
    gestures. Built off screen as a preview, it shows default values and is only rendered
    into a picture (`renderSnapshot`). Message thread only. */
class RackModule : public juce::Component
{
public:
    RackModule (const EditorServices& processor, int bay, int kind, bool twoUnit, bool preview);
    ~RackModule() override = default;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;

    /** A knob bound to the bay parameter of the suffix, centred at (x, y). */
    RackKnob* addKnob (const juce::String& suffix, float x, float y, float diameter, const juce::String& label,
                       int style, bool reversed = false, std::vector<float> snapValues = {},
                       juce::StringArray scaleLabels = {});

    /** A 16 x 24 switch centred at (x, y) over the getter and setter (no setter on a
        preview faceplate). */
    RackSwitch* addSwitch (std::function<bool()> getter, std::function<void (bool)> setter, float x, float y,
                           const juce::String& upperLabel = {}, const juce::String& lowerLabel = {});

    /** The bay's parameter of the suffix, or null. */
    juce::RangedAudioParameter* findParam (const juce::String& suffix) const;

    /** The plain value of the bay's parameter of the suffix, 0 when there is none. */
    float paramValue (const juce::String& suffix) const;

    /** Writes a plain value, snapped to a legal value of the parameter's range, to the
        bay's parameter of the suffix as one host gesture; nothing when there is none. The
        one way the faceplate's switches write. */
    void setParamPlain (const juce::String& suffix, float plainValue);

    /** The per-frame update: knobs follow their parameters, the accent, model switches,
        meter ballistics, lamps, hover and the repaints they call for. Nothing on a preview. */
    void frameTick (float dt);

    /** The whole faceplate with its children, at scale s, into a new cleared ARGB image
        (at least 1 x 1), ignoring the component's own alpha. */
    juce::Image renderSnapshot (float scale);

    /** Relabel the FET LIMITER's ratio scale and the TUBE LIMITER's position knob for the
        model in `lastModel`. */
    void applyFetRatioLabels();
    void applyTubeLimiterLabels();

    /** The areas the last frame tick asked to repaint, in order (a whole-faceplate repaint
        is the faceplate's bounds). */
    struct FrameRepaints
    {
        static constexpr int capacity = 12;
        std::array<juce::Rectangle<int>, capacity> areas {};
        int count = 0;
        bool whole = false;

        void clear() noexcept { count = 0; whole = false; }
        void add (juce::Rectangle<int> r) noexcept { if (count < capacity) areas[(size_t) count++] = r; }
    };
    const FrameRepaints& lastFrameRepaints() const noexcept { return frameRepaints; }
    /** The last frame tick asked for no repaint: nothing the faceplate draws moved. */
    bool isStill() const noexcept { return still; }

    int width() const noexcept { return twoUnit ? 160 : 80; }
    static constexpr int height = 300;

    // --- Members, in the order the painter and the layouts know them -------------------------
    int bay;
    ModuleKind kind;
    bool twoUnit;
    bool preview;

    std::function<void (int)> onEdit;
    std::function<void (int)> onRemove;
    std::function<void (int)> onMenu;
    std::function<void (int, const juce::MouseEvent&)> onPress;
    std::function<void (int, const juce::MouseEvent&)> onDrag;
    std::function<void (int, const juce::MouseEvent&)> onRelease;

    const EditorServices& processor;
    juce::OwnedArray<RackKnob> knobs;
    juce::OwnedArray<RackSwitch> switches;
    std::vector<FaceplateKnob> knobEntries;
    std::vector<FaceplateSwitch> switchEntries;

    /** The static layer and the physical scale it was drawn at. */
    struct StaticLayer
    {
        juce::Image image;
        float scale = 0.0f;
    } background;

    juce::Colour faceColour, inkColour, labelColour;
    float needle = 1.0f;
    float needle2 = 1.0f;
    float gr2 = 0.0f;
    juce::Rectangle<float> display2Bounds;
    int lastMs = -1, lastLink = -1;
    float gr = 0.0f;
    std::array<float, 4> bandGr {};
    float heat = 0.0f;
    bool mouseOver = false;
    bool hoverRemove = false, hoverEdit = false;
    juce::Colour accent { 0xffffffffu };
    juce::Rectangle<float> modelBounds;
    juce::Rectangle<float> displayBounds;
    juce::Rectangle<float> lampBounds;
    float inLevel = -120.0f;
    float lampGlow = 0.0f;
    int lastModel = -1;
    std::vector<VariantKnob> variantKnobs;

    /** The remove and EDIT buttons, in faceplate pixels. */
    juce::Rectangle<int> removeArea() const noexcept { return { width() / 2 - 9, 0, 18, 18 }; }
    juce::Rectangle<int> editArea() const noexcept { return { width() - 41, 271, 30, 14 }; }
    /** The IN lamp (an indicator of the bay's IN state), in faceplate pixels. */
    static juce::Rectangle<float> inLampArea() noexcept { return { 2.0f, 264.0f, 28.0f, 28.0f }; }

private:
    friend struct RackModulePainter;

    /** The kind's layout: places the controls and sets the display areas. */
    void buildFaceplate();

    int currentModelValue() const;
    void applyModelChange (int model);
    void rebindVariantKnobs (int set);
    void request (juce::Rectangle<float> area, float grow);
    void requestWhole();

    /** The bay's parameters the frame tick reads every frame, looked up once. */
    struct FrameReads
    {
        const std::atomic<float>* on = nullptr;
        const std::atomic<float>* model = nullptr;       // the kind's model or set choice, if any
        const std::atomic<float>* ms = nullptr;          // "d_ms"
        const std::atomic<float>* link = nullptr;        // "d_link"
        const std::atomic<float>* drive = nullptr;       // "s_drive"
    } reads;

    FrameRepaints frameRepaints;
    bool still = false;

    /** What each repainted area draws from, as the frame tick last asked it to repaint. */
    struct ShownValues
    {
        std::array<double, 11> display {};
        std::array<double, 3> rmsLamps {};
        std::array<double, 2> needle2 {};
        std::array<double, 2> inLamp {};
    } shown;
    ShownValues shownValues (bool in) const noexcept;
    /** The hover state and the values of the knobs showing a bubble, this frame and the
        last (room for every knob is kept from the start). */
    std::vector<double> hoverNow, hoverShown;

    /** The faces of the faceplate's meters, drawn once per area and screen scale. */
    struct MeterFace
    {
        juce::Rectangle<float> area;
        float scale = 0.0f;
        std::array<juce::Image, 4> layers;
        std::array<juce::Point<int>, 4> origins;
    };
    std::array<MeterFace, 2> meterFaces;
};

/** The needle position 0..1 of a gain reduction in dB: 1 at rest (no reduction), 0 at
    20 dB or more, linear between the meter's printed marks. */
float grNeedlePosition (float reductionDb) noexcept;

/** One label or control of a faceplate and where its pixels fall, in faceplate pixels (a
    text: the ink of its line as drawn, not the box it is centred in). Items of one owner
    belong to one control (a knob, its caption and scale; a switch and its labels). */
struct FaceplateItem
{
    juce::String what;
    juce::Rectangle<float> area;
    int owner = 0;
    bool round = false;   // a knob: the circle in its area
};

/** The knobs with their captions and scale labels, the switches with their labels, the
    displays, the model readout, the IN lamp and EDIT, placed as the faceplate draws them. */
std::vector<FaceplateItem> faceplateItems (const RackModule&);

/** The face, ink and label colours of a kind's faceplate. */
struct FaceplateColours { juce::Colour face, ink, label; };
FaceplateColours faceplateColoursFor (int kind) noexcept;
