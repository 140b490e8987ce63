#pragma once

#include "editor/eq_display/EqDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

struct EditorServices;
class RackModule;
class BackgroundMedia;

/** The start screen of the home-page product: two cards side by side, "TAVI EQ" and
    "TAVI RACK", each with a live miniature of its screen (the equaliser's analyser, curve
    and nodes; the rack's eight bays with their faceplates), a status line, a description
    and an OPEN pill. Hovering lifts a card, a click opens its screen. Each frame repaints
    only the two cards' neighbourhoods; the vignette and the cards' shadows come from a
    picture kept at the display's scale. Faceplate pictures are refreshed in turn, at most
    three and 2.5 ms a frame beyond those whose module changed. Message thread only. */
class HomePage : public juce::Component,
                 public juce::SettableTooltipClient
{
public:
    explicit HomePage (const EditorServices&);

    /** A card was clicked: 0 the equaliser, 1 the rack. */
    std::function<void (int)> onOpen;
    /** The equaliser display's miniature record, or none. */
    std::function<const EqDisplay::Thumb*()> thumbSource;
    /** Refreshes that record while the display is hidden. */
    std::function<void()> snapshotRequest;
    /** The rack screen's faceplate of a bay 0..7, or none. */
    std::function<RackModule* (int)> getRackModule;
    /** Advances the hidden rack screen's per-frame work. */
    std::function<void (float)> rackTick;
    /** A faceplate's picture at a scale; the faceplate's own snapshot when empty. */
    std::function<juce::Image (RackModule&, float scale)> renderFaceplate;
    /** The clock that bounds the faceplate refreshes (ms); the high-resolution counter when empty. */
    std::function<double()> clock;
    /** The background picture or video behind the page, or none. */
    BackgroundMedia* mediaHolder = nullptr;

    /** One frame, dt in seconds (0.001 .. 0.1). */
    void tick (float frameSeconds);

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

    /** The page's cards, left to right. */
    enum Card : int
    {
        eqCard = 0,
        rackCard = 1,
        numCards = 2
    };

    /** Card i's rectangle in the page (330 x 206, centred, 28 px apart). */
    juce::Rectangle<float> cardBounds (int card) const noexcept;
    /** The card under a point, -1 between and around them. */
    int cardAt (juce::Point<float>) const noexcept;
    /** The status lines of the two cards. */
    juce::String eqStatus() const;
    juce::String rackStatus() const;

    int hoveredCard = -1;
    std::array<float, numCards> hoverAmount {};
    float displayScale = 1.0f;
    std::array<juce::Image, 8> snapshots;
    std::array<int, 8> snapshotKinds {}, snapshotUnits {};
    float snapshotScale = 0.0f;
    int nextSnapshotBay = 0;
    int snapshotGeneration = 0;
    int backdropBuilds = 0;
    int ticks = 0;

    const EditorServices& processor;

private:
    void refreshSnapshots();
    /** The vignette and the cards' shadows, with the page's gradient below them when no
        picture is behind, from a picture kept per size and scale. */
    void drawBackdrop (juce::Graphics&, bool withBackground);
    void drawEqMiniature (juce::Graphics&, juce::Rectangle<float> art, float hover);
    void drawRackMiniature (juce::Graphics&, juce::Rectangle<float> art);
    double readClock() const;
    float paramValue (const juce::String& id) const;

    juce::Image backdropCache;
    int backdropWidth = 0, backdropHeight = 0;
    float backdropScale = 0.0f;
    bool backdropHasBackground = false;
    const BackgroundMedia* lastMediaHolder = nullptr;
    int lastMediaFrame = -1;
    bool mediaSeen = false;

    JUCE_DECLARE_NON_COPYABLE (HomePage)
};
