#pragma once

#include "editor/rack/RackBrowser.h"
#include "editor/rack/RackModule.h"
#include "editor/rack/RackWidgets.h"
#include "processor/AnalysisData.h"
#include "processor/BayOperations.h"
#include "processor/EditorServices.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

struct BackdropTint;

/** The number of bays the rack shows: the last occupied bay + 1 or "rackBays", whichever
    is larger, held to 1..8. */
int visibleBayCount (const EditorServices&);

/** The rack page: up to eight bays of faceplates side by side, an ADD BAY slot after them,
    a label strip with the bay numbers, IN lamps and IN switches, and a meter panel with a
    nameplate and the RACK IN / RACK OUT meters. It keeps the faceplates in step with the
    bays' kinds, moves modules by drag and drop, opens the module browser and the menus, and
    changes the bays only through the processor's bay operations (host gestures). Message
    thread only. */
class RackScreen : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit RackScreen (const EditorServices&);
    ~RackScreen() override;

    // --- What the editor sets ---------------------------------------------------------------
    BackdropTint* backdrop = nullptr;
    /** The rack fills the whole editor: fixed scale and pitch, rack at the origin, the badge
        on the nameplate instead of the spectrum and no ambient backdrop. */
    bool fillsEditor = false;
    /** Strip on the right that the layout and the browser leave free. */
    int inset = 76;
    /** Width of the backdrop gradient; 0 uses the component's width. */
    float referenceWidth = 0.0f;
    bool nameplateSpectrum = true;   // "rackVis"
    bool space = false;              // "rackSpace"
    std::function<void()> onBack;
    std::function<void (int)> onOpenFullScreen;
    /** The badge's, the space's and the nameplate's own clocks run: the editor stops them
        while its frame loop rests, so that a rack at rest repaints nothing. */
    bool clockRuns = true;
    /** The last frame tick found nothing moving: no meter, fade, animation, drag or
        faceplate change (the clocks aside); sound moves the meters. */
    bool isStill() const noexcept { return still; }
    /** The areas of its own the screen asked to repaint since its last frame tick began
        (the faceplates and switches ask for theirs). */
    const RackModule::FrameRepaints& lastFrameRepaints() const noexcept { return frameRepaints; }
    /** Whether the rack shows and the pointer is over it, for the SHIFT toggle; empty asks
        the desktop (tests fill it). */
    std::function<bool()> pointerInside;

    RackBrowser browser;

    // --- What the editor and the tests read --------------------------------------------------
    int frameTicks = 0;
    int laidOutBays = 1;          // shown bays at the last layout
    bool laidOutAddSlot = false;  // ADD BAY slot shown at the last layout

    /** The badge square in the editor's coordinates. */
    juce::Rectangle<float> badgeBounds() const;
    void frameTick (float frameSeconds);
    /** (width, height) that the rack wants when it fills the window. */
    juce::Point<int> preferredSize() const;
    bool showsAddBaySlot() const;
    void syncBaysWithProcessor();
    RackModule* bayModule (int bay) const { return bay >= 0 && bay < 8 ? modules[(size_t) bay].get() : nullptr; }
    RackSwitch& inSwitch (int bay) { return *inSwitches[(size_t) bay]; }
    const EditorServices& getProcessor() const noexcept { return processor; }
    BayOperations& getProcessorBays() const noexcept;

    void paint (juce::Graphics&) override;
    void visibilityChanged() override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;

    // --- Geometry -----------------------------------------------------------------------------
    void layoutModules();
    int bayAtPoint (juce::Point<float>) const;
    juce::Rectangle<float> removeButtonBounds (int bay) const;
    juce::Rectangle<float> addSlotBounds() const;
    /** The bay strip's IN lamp of a bay (with its dark rim). */
    juce::Rectangle<float> stripLampArea (int bay) const;
    float faceplateScale() const noexcept { return scale; }
    float bayPitch() const noexcept { return pitch; }
    juce::Point<float> bayOrigin() const noexcept { return origin; }
    juce::Rectangle<float> rackArea() const noexcept { return rack; }
    juce::Rectangle<float> stripArea() const noexcept { return strip; }
    juce::Rectangle<float> meterPanel() const noexcept { return panel; }
    int shownBays() const noexcept { return laidOutBays; }

    // --- Drag and drop ------------------------------------------------------------------------
    void beginModuleDrag (int bay, const juce::MouseEvent&);
    void dragModule (int bay, const juce::MouseEvent&);
    void endModuleDrag (int bay);
    bool canDropModule (int src, int dst) const;
    /** The overlay's label for the drag under way ("MOVE HERE", "SWAP", "NO ROOM" or empty). */
    juce::String dropLabel() const;
    int dragBay = -1, dropBay = -1;
    bool dragging = false, dropAllowed = false;

    // --- Bay management -----------------------------------------------------------------------
    void openBrowser (int bay, bool replace);
    void closeBrowser();
    void placeModule (int bay, int kind, bool replace);
    bool insertModuleAt (int bay, int kind);
    bool hasRoomFor (int start, int width) const;
    bool insertBayAt (int bay);
    void removeBay (int bay);
    void removeModuleWithBay (int bay);
    void compactBays();
    void setBayCount (int count);
    void toggleAddBaySlot();
    juce::Image moduleThumbnail (int kind);
    bool addBayEnabled() const noexcept { return addBayOn; }

    // --- Menus ---------------------------------------------------------------------------------
    /** The module menu of the module starting at bay (built, not shown). */
    juce::PopupMenu buildModuleMenu (int bay) const;
    void showModuleMenu (int bay);
    /** What a module-menu result does; the kind is the one the menu was built for. */
    void applyModuleMenuResult (int bay, int kindShown, bool wasOn, int result);
    juce::PopupMenu buildBayMenu (int bay) const;
    void applyBayMenuResult (int bay, int result);

    // --- Texts ----------------------------------------------------------------------------------
    juce::String moduleCountText() const;
    juce::String moduleMenuTitle (int bay) const;

    // --- Colours --------------------------------------------------------------------------------
    juce::Colour tintPanel (juce::Colour, float amount) const;
    juce::Colour tinted (juce::Colour) const;

    // --- Meters and ambience --------------------------------------------------------------------
    float rackInLevel = -120.0f, rackOutLevel = -120.0f;
    float rackInPeak = -120.0f, rackOutPeak = -120.0f;
    float rackInHold = 0.0f, rackOutHold = 0.0f;
    float rackClock = 0.0f, spaceClock = 0.0f, outputGlow = 0.0f;
    float appear (int bay) const noexcept { return appearProgress[(size_t) bay]; }

    /** The nameplate's spectrum analysis of the rack output (one 2048-point transform). */
    void analyseNameplateSpectrum (float frameSeconds);
    /** The painted layers, back to front: backdrop and ambience; shadow, body, dust, rails
        and strip well; each empty bay and the ADD BAY slot; the separators and label strip;
        the meter panel. */
    void paintBackdrop (juce::Graphics&);
    void paintRackBody (juce::Graphics&, juce::Rectangle<float> clip);
    void paintEmptyBay (juce::Graphics&, int bay, juce::Rectangle<float> clip);
    void paintLabelStrip (juce::Graphics&, juce::Rectangle<float> clip);
    void paintMeterPanel (juce::Graphics&, juce::Rectangle<float> clip);
    void drawRackGlow (juce::Graphics&);
    void drawSpace (juce::Graphics&);
    void drawNameplateSpectrum (juce::Graphics&, juce::Rectangle<float> area);
    void drawBadge (juce::Graphics&, juce::Rectangle<float> area, juce::Point<float> centre);
    struct Spectrum
    {
        std::unique_ptr<juce::dsp::FFT> fft;
        std::vector<float> window, buffer;
        std::array<float, 72> bands {}, smoothed {};
        std::array<std::array<float, 72>, 30> history {};
        int historyIndex = 0;
        float rowPhase = 0.0f, clock = 0.0f, loudness = 0.0f;
        int analyses = 0;
    } spectrum;

    /** Faceplates that a sync replaced: kept until the next frame, since the sync may run
        inside one of their own mouse handlers. */
    int retiredFaceplates() const noexcept { return (int) retired.size(); }

    /** The bays' last user action asks for a compaction at the next quiet frame. */
    bool compactionPending = false;

private:
    friend struct RackScreenPainter;

    const EditorServices& processor;
    ReaderHold monoScopeReading;   // the nameplate spectrum reads the mono scope while the screen shows

    std::array<std::unique_ptr<RackModule>, 8> modules;
    std::vector<std::unique_ptr<RackModule>> retired;
    int faceplateCallbacks = 0;   // depth of faceplate callbacks running now
    std::array<std::unique_ptr<RackSwitch>, 8> inSwitches;
    std::array<int, 8> kindMirror {}, unitMirror {};
    std::array<float, 8> appearProgress {};
    std::array<juce::Image, moduleKindCount> thumbnails;

    float scale = 1.0f, pitch = 80.0f;
    juce::Point<float> origin;
    juce::Rectangle<float> rack { 12.0f, 84.0f, 800.0f, 360.0f }, strip, panel;

    int hoverBay = -1;
    bool hoverAddBay = false, hoverRemove = false;
    juce::Point<float> grabOffset, dragPoint, pressPoint;
    int lastPlacedBay = -1;
    bool addBayOn = true;
    bool shiftWasDown = false;
    juce::Colour accent { 0xffffffffu };

    juce::Image spectrumImage;

    /** What the meter panel draws from: the meters, the module count, the accent, then the
        clock and glow of the badge (or the nameplate's), as the panel was last asked to
        repaint. */
    using PanelValues = std::array<double, 9>;
    static constexpr size_t panelSteadyValues = 7;   // the entries before the clock and glow
    PanelValues panelValues() const;
    PanelValues panelShown {};
    std::array<bool, 8> lampLit {};   // the strip's lamps as last asked to repaint
    bool still = false;
    RackModule::FrameRepaints frameRepaints;
    void ask (juce::Rectangle<int> area);
    void askWhole();
    std::array<const std::atomic<float>*, 8> onValues {};

    struct GlowCache
    {
        juce::Image image;
        juce::Rectangle<float> area;
        juce::Colour colour;
    } glow;

    void buildFaceplateCallbacks (RackModule&);
    void bayKindAndUnits (int bay, int& kind, int& units) const;
    int ownerOf (int bay) const;
    int kindAt (int bay) const;
    bool bayOn (int bay) const;
    void setBayOn (int bay, bool on);
    void updateMeters (float dt);
    void drawMeter (juce::Graphics&, float x, float top, float bottom, float level, float peak) const;
};
