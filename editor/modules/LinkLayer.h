#pragma once

#include "processor/LinkSlots.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "processor/EditorServices.h"
class DevicePanel;

/** The link cable overlay of the module strip: a transparent layer over the strip's
    visible cards, in the strip's coordinates. It draws an output jack on the card of
    every placed module that gives a link signal, a small input jack on every visible
    knob a link can move, one sagging cable per link of the selected band with dots that
    flow as fast as the source works, and a mark on every linked knob where the
    modulation holds it. Cables are dragged from an output onto a knob's jack (or back),
    picked up from a linked knob and re-routed, set by dragging or wheeling their badge,
    and changed through right-click menus. Clicks that meet no jack or badge pass to the
    strip beneath. The overlay keeps no copy of the links: it reads the processor's list
    on every paint and mouse event. Message thread only. */
class LinkLayer : public juce::Component,
                  public juce::SettableTooltipClient,
                  private juce::Timer
{
public:
    LinkLayer (const EditorServices& p, DevicePanel& strip);
    ~LinkLayer() override;

    // --- Services the editor installs (empty until then) ---------------------------------
    /** The band that band-bound link ends take; empty or negative: no band selected. */
    std::function<int()> selectedBand;
    /** The strip control that edits a target kind, or none. */
    std::function<juce::Component* (int targetKind)> knobForTarget;
    /** Puts a band module on the strip when it is not there. */
    std::function<void (int moduleId)> addModule;

    // --- Jacks and cables -------------------------------------------------------------------
    struct Jack
    {
        bool isOutput = true;
        int kind = -1;
        float x = 0.0f, y = 0.0f;
        bool needsBand = false;   // its end is band-bound and no band is selected
    };

    /** A cable's line between two jack places, kept while neither end moves: the path,
        its flattened points, and the strokes drawn for the last device transform. */
    struct CableShape;
    /** A jack's or badge's circle as the last paint filled it. */
    struct KeptFill;

    struct Cable
    {
        links::Link link;
        juce::Point<float> from, to, mid;
        juce::Path path;
        float length = 0.0f;
        std::shared_ptr<CableShape> shape;

        /** The point at a distance from the output end. */
        juce::Point<float> pointAt (float distance) const;
    };

    /** -1 when the jack's end is not band-bound; else the selected band, -2 when none. */
    int jackBand (bool isOutput, int kind) const;
    std::optional<juce::Point<float>> jackPoint (bool isOutput, int kind) const;
    std::vector<Jack> collectJacks() const;
    std::vector<Cable> collectCables() const;
    /** The nearest jack under 7.5 px; the first listed on a tie. */
    std::optional<Jack> jackAt (juce::Point<float>) const;
    /** The last cable whose badge lies within 9 px; -1 when none. */
    static int cableAt (juce::Point<float>, const std::vector<Cable>&);
    static juce::Path cablePath (juce::Point<float> from, juce::Point<float> to, float floorY);
    /** "+50 %", "0 %", "-25 %". */
    static juce::String formatLinkAmount (float amount);

    /** Makes a link between the jack kindA (an output when fromOutput) and the jack kindB
        on the other side, with the band of each band-bound end, and says what came of it. */
    bool connect (bool fromOutput, int kindA, int kindB, float amount);
    /** Whether connect would pass every check but the room left for links. */
    bool canLink (bool fromOutput, int kindA, int kindB) const;
    /** A short text beside the pointer for 2200 ms, fading over its last 400. */
    void showMessage (const juce::String& text);

    void drawKnobModulation (juce::Graphics&, int kind, float offset);

    // --- Menus (LinkMenus.cpp) ---------------------------------------------------------------
    /** What a jack's link list was built from, copied when it opened. */
    struct LinkListData
    {
        bool isOutput = true;
        int kind = -1;
        std::vector<links::Link> existing;
    };

    static constexpr int numAmountPresets = 6;
    static constexpr float linkAmountPresets[numAmountPresets] { 1.0f, 0.5f, 0.25f, -0.25f, -0.5f, -1.0f };

    /** The item ids of the cable menu and of a jack's link list. */
    enum MenuItem : int
    {
        invertItem = 2,
        removeLinkItem = 3,
        firstAmountItem = 10,           // one per amount preset
        firstTargetPartnerItem = 100,   // an output's list: plus the target kind
        firstSourcePartnerItem = 200,   // an input's list: plus the source kind
        firstListedRemovalItem = 1000   // plus the index of the listed link
    };

    void showCableMenu (const links::Link&);
    void showLinkList (bool isOutput, int kind);
    juce::PopupMenu buildCableMenu (const links::Link&) const;
    LinkListData collectLinkList (bool isOutput, int kind) const;
    juce::PopupMenu buildLinkList (const LinkListData&) const;
    void onCableMenuResult (const links::Link& copied, int id);
    void onLinkListResult (const LinkListData& copied, int id);
    /** The result callbacks the menus are shown with: inert once the overlay is gone or
        the menu was dismissed. */
    static std::function<void (int)> cableMenuCallback (juce::Component::SafePointer<LinkLayer>, links::Link);
    static std::function<void (int)> linkListCallback (juce::Component::SafePointer<LinkLayer>, LinkListData);
    /** Where the menus are shown; tests replace it to catch the menu instead. */
    std::function<void (juce::PopupMenu, std::function<void (int)>)> showMenu;

    // --- Component ------------------------------------------------------------------------------
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;

    /** Whether anything drawn moves with the clock: a flowing cable, a pulsing drop halo
        while a cable is dragged, or a message still fading. */
    bool animating (double nowMs) const;
    /** Where the picture can change with time alone: the cables with their badges, the
        output jacks' levels and the marked knobs; everything while a cable is dragged or
        a message shows. The repaint timer draws only this (and last time's). */
    juce::RectangleList<int> movingArea() const;

    // --- Interaction state (tests read it) -----------------------------------------------------
    bool dragging = false, dragFromOutput = true;
    int dragKind = 0;
    juce::Point<float> dragPoint, pressPoint;
    float dragAmount = 0.5f;
    bool dragDetached = false;

    bool adjusting = false;
    links::Link adjustLink;
    float adjustStartAmount = 0.5f;

    int hoverCable = -1;
    bool hoverJackIsOutput = false;
    int hoverJackKind = -1;

    juce::String message;
    double messageUntil = 0.0;
    juce::Point<float> messageAnchor;

    const EditorServices& processor;
    DevicePanel& devicePanel;

private:
    void timerCallback() override;
    void keepAnimating();
    int band() const;   // the selected band, -2 when none
    float floorY() const;
    std::vector<links::Link> links() const;
    float sourceLevel (int row, int kind) const;
    float linkOffset (int row, int kind) const;
    juce::String connectHint (const links::Link&) const;
    void updateHover (juce::Point<float>);

    juce::Point<float> lastPointer;
    juce::RectangleList<int> lastMovingArea;

    /** Each cable's shadow, then its line at its own brightness. */
    void drawCables (juce::Graphics&, const std::vector<Cable>&, const std::vector<float>& lineAlpha);
    /** The layers over the cables, in paint order: each cable's dots, badge, amount arc and
        hover text; the cable being dragged; the jacks; the fading message. */
    void paintCableMarks (juce::Graphics&, const std::vector<Cable>&, const std::vector<float>& activities, double nowMs);
    void paintDraggedCable (juce::Graphics&);
    void paintJacks (juce::Graphics&, const std::vector<Cable>&, double nowMs, int band);
    void paintMessage (juce::Graphics&, double nowMs);
    /** The overlay laid from its kept jacks while the strip rests and nothing else shows;
        false where it is drawn as usual. */
    bool paintStill (juce::Graphics&, double nowMs, int band);
    std::shared_ptr<CableShape> shapeFor (juce::Point<float> from, juce::Point<float> to, float floor) const;

    /** The shapes of the cables listed last; a cable whose ends stay put keeps its shape,
        so only the flow dots are worked out anew on each frame. */
    mutable std::vector<std::shared_ptr<CableShape>> shapes;
    std::vector<KeptFill> keptFills;
    juce::Image stillLayer;        // the jacks alone over a clear layer, while still
    std::vector<float> stillKey;   // what they showed when drawn there
    juce::RectangleList<int> stillCovered;   // the layer's areas that are not clear

    JUCE_DECLARE_NON_COPYABLE (LinkLayer)
};
