#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class RackScreen;

/** One offered kind in the browser's row. */
struct BrowserCard
{
    int kind = 0;
    juce::Rectangle<float> bounds, base;
    juce::Image picture;
    bool available = false;
    juce::String state;     // "IN THIS BAY NOW", "NO ROOM IN THE RACK" or empty
    int units() const;
};

/** The overlay from which the user picks a module kind for a bay: add mode puts a module
    in at a bay (shifting what is there), replace mode swaps the module in a bay for another.
    A dark panel with a title and one horizontally scrolling row of cards, each with a
    picture of the kind's faceplate, its model code and its category or why it cannot be
    picked. Message thread only; the rack screen fades it and runs its tick. */
class RackBrowser : public juce::Component
{
public:
    explicit RackBrowser (RackScreen& owner);

    /** The kinds offered, in display order. */
    static const std::vector<int>& offeredKinds();

    void buildModuleList();
    void layout();
    void tick (float dt);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;

    /** Picks the card's kind as a click on it would. */
    void pick (const BrowserCard&);
    juce::String title() const;
    juce::Rectangle<float> doneBounds() const;

    int bay = -1;
    bool replace = false;
    int placed = 0;
    float alpha = 0.0f;
    bool open = false;
    float scroll = 0.0f, scrollVelocity = 0.0f, scrollTarget = 0.0f, maxScroll = 0.0f;
    std::vector<BrowserCard> cards;
    int hoveredCard = -1;
    bool doneHovered = false;
    juce::Rectangle<float> panel, list;

    /** Milliseconds for the drag and fling measure; tests put a stepped clock here. */
    std::function<double()> nowMs;

private:
    RackScreen& owner;
    float pressX = 0.0f, scrollAtPress = 0.0f, flingVelocity = 0.0f;
    double lastDragMs = 0.0;
    bool dragged = false;
    juce::Point<float> mousePos;

    double now() const { return nowMs ? nowMs() : juce::Time::getMillisecondCounterHiRes(); }
    void moveCards();
    void updateHover();
};
