#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

/** One step of the guided tour: its title, its text (pairs of "**" mark bold passages)
    and the area of the editor it points at, asked anew whenever the tour lays itself out.
    An empty function, or one returning a rectangle without area, points at nothing. */
struct GuideStep
{
    juce::String title;
    juce::String text;
    std::function<juce::Rectangle<int>()> target;
};

/** The guided tour: a layer over the whole editor that darkens it, leaves a rounded
    spotlight round the part the current step explains and shows a floating card with the
    step counter, title, text, step dots and the "Skip guide", "Back" and "Next" buttons.
    Every change of step glides the spotlight and the card and slides the old text out and
    the new one in. While it shows it takes every click and every key, so the editor below
    cannot be worked until the tour ends. Its time comes from tick (the editor's frames);
    its own 16 ms timer steps in only while no frame came for 40 ms. Message thread. */
class GuideOverlay : public juce::Component,
                     private juce::Timer
{
public:
    /** One animated value: each move is a quintic that starts with the speed and
        acceleration the value already had and ends on the target at rest. */
    struct Tween
    {
        float value = 0.0f, target = 0.0f;
        float c[6] {};
        float elapsed = 0.0f, duration = 0.0f;

        bool moving() const noexcept { return duration > elapsed; }
        void animateTo (float newTarget, float seconds) noexcept;
        /** False at rest; else moves dt seconds on. */
        bool step (float dt) noexcept;
        void setNow (float x) noexcept;
        /** The current speed in units per second (0 at rest). */
        float velocity() const noexcept;
    };

    /** The content of a step fading out of the card. */
    struct Ghost
    {
        int step = -1;   // -1: slot free
        float startOpacity = 1.0f, startOffset = 0.0f, elapsed = 0.0f;
        int direction = 1;
    };

    static constexpr int cardWidth = 340;

    GuideOverlay();
    ~GuideOverlay() override;

    std::vector<GuideStep> steps;
    std::function<void()> onClose;
    std::function<juce::Image()> makeBackdrop;

    void start();
    void next();
    void back();
    void finish();
    void goToStep (int index);
    void tick (double nowMs);

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

    // Read-outs for the owner and the tests.
    bool isActive() const noexcept { return active; }
    bool isClosing() const noexcept { return closing; }
    bool isAnimating() const noexcept { return animating; }
    int getCurrentStep() const noexcept { return currentStep; }
    int busyGhosts() const noexcept;
    /** Seconds of the spotlight's current move (0 at rest). */
    float moveDuration() const noexcept
    {
        return juce::jmax (juce::jmax (spotCentreX.duration, spotCentreY.duration), juce::jmax (spotWidth.duration, spotHeight.duration));
    }
    /** Where the spotlight and the card are going (overlay coordinates). */
    juce::Rectangle<float> spotTarget() const noexcept;
    juce::Rectangle<float> cardTarget() const noexcept;
    const juce::Image& backdropImage() const noexcept { return backdrop; }
    int backdropBuilds() const noexcept { return backdropBuildCount; }

    /** The spotlight for a target in an overlay of W x H: grown by 5 px, kept 2 px inside;
        without area (or wholly outside) a zero-size point at the centre. */
    static juce::Rectangle<float> spotFor (juce::Rectangle<int> target, int W, int H) noexcept;
    /** The card's top-left for a spotlight and a card height h: below, above, right or
        left of the spot, else centred on it, always 10 px inside; centred without a spot. */
    static juce::Point<int> placeCard (juce::Rectangle<float> spot, int W, int H, int h) noexcept;
    /** The alpha of dot i with the dot row at position p: 0.9 current, 0.45 passed, 0.14 coming. */
    static float dotAlpha (float position, int i) noexcept;
    /** The card's drop shadow (black at 0.5, radius 18, 6 px down), cut from the shadow of
        a tall card blurred once into tallShadow. */
    static void drawCardShadow (juce::Graphics&, juce::Rectangle<float> card, juce::Image& tallShadow);
    /** The entrance progress of the content in the card (0 .. 1). */
    float entranceProgress() const noexcept;

    juce::TextButton skipButton { "Skip guide" }, backButton { "Back" }, nextButton { "Next" };

    Tween opacity, spotCentreX, spotCentreY, spotWidth, spotHeight, cardX, cardY, cardHeight, dotPosition, backOpacity;
    std::array<Ghost, 4> ghosts;

private:
    void timerCallback() override;
    void startAnimation();
    void advance (float dt);
    void applyLayout (bool animated);
    void layoutButtons();
    void buildLayouts();
    int cardHeightFor (int step) const;
    float ghostOpacity (const Ghost&) const noexcept;
    void drawCard (juce::Graphics&, float alpha);
    void drawContent (juce::Graphics&, int step, float offset);
    juce::Rectangle<int> spotRepaintArea() const;
    juce::Rectangle<int> cardRepaintArea() const;
    static void freeGhost (Ghost&) noexcept;

    std::vector<juce::TextLayout> layouts;
    int currentStep = 0, shownStep = 0;
    bool active = false, closing = false, animating = false, backdropPending = false;
    float enterTime = 1.0f;
    int direction = 1;
    double lastTickMs = 0.0, resizeTimeMs = 0.0;
    juce::Rectangle<int> lastSpotArea, lastCardArea;
    juce::Image backdrop;
    int backdropBuildCount = 0;
    // The drop shadow of a tall card, blurred once, from which every card's shadow is cut.
    juce::Image shadowPicture;

    JUCE_DECLARE_NON_COPYABLE (GuideOverlay)
};
