#pragma once

#include "platform/Edition.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** The module strip's roll: once per worked frame the strip's roll position moves towards
    the "Advanced" switch and the window's height follows it, the strip growing into the
    158 px below the content. Window resizes are paced by their own measured cost (about
    two and a half times their average less the frame time), skipping heights between two
    resizes but always reaching the last one. With the roll cover (TAVI_ROLL_INSIDE) the
    window takes its full height at once and a cover shrinks off the strip instead. In the
    rack product the window follows the rack screen's size. When "perf.on" exists in the
#include "platform/Edition.h"
    TAVI folder each finished movement appends its resize steps to "perf.log" there.
    Message thread. */
class StripRoll
{
public:
    struct Services
    {
        int edition = 1;
        juce::Component& editor;
        juce::Button& advancedButton;
        juce::Component& devicePanel;
        /** The strip's roll position, 0 closed, 1 open (kept by the strip's host). */
        float& roll;
        std::function<bool()> rollInside;
        std::function<void (int reveal)> placeRollCover;
        // The rack product.
        juce::Button& logoButton;
        std::function<bool()> rackVisible;
        std::function<bool()> rackBrowserVisible;
        std::function<juce::Point<int>()> rackPreferredSize;
        std::function<juce::Rectangle<float>()> rackBadgeBounds;
        std::function<void()> relayout;
    };

    struct Step
    {
        double timeMs = 0.0, resizeMs = 0.0;
        int height = 0;
    };

    static constexpr int stripHeight = 158;
    static constexpr size_t maxSteps = 200;

    explicit StripRoll (Services);

    /** One worked frame: frameSeconds since the last, nowMs on the editor's clock. */
    void step (float frameSeconds, double nowMs);

    /** The clock that times a window resize (ms); the high-resolution counter when empty. */
    std::function<double()> resizeClock;
    /** Replaces the roll cover's switch (TAVI_ROLL_INSIDE is read once per process). */
    void setRollInside (std::function<bool()> f) { services.rollInside = std::move (f); }
    /** Where "perf.on" and "perf.log" are looked for; the TAVI folder when empty. */
    std::function<juce::File()> reportFolder;

    double setSizeAvgMs = 2.0;
    double lastResizeMs = 0.0;
    std::vector<Step> resizeLog;
    /** How many window resizes the roll made (read by tests and benchmarks). */
    int resizeCount = 0;

    /** The report of one movement, its lines ended by CR LF. */
    static juce::String formatReport (bool opening, const std::vector<Step>&);

    /** Where a window with these bounds stands so that it stays on a screen's area: where
        it is when it fits there; else moved just enough to come back on, sideways and up
        or down. A window wider than the screen puts its left edge on the screen's left
        edge (the rack product's unit screen at its largest size then keeps its controls
        and BACK TO RACK in reach and loses the end of its empty right-hand strip); one
        taller than the screen puts its top there, so its title bar stays in reach. */
    static juce::Rectangle<int> keptOnScreen (juce::Rectangle<int> window, juce::Rectangle<int> screen) noexcept;
    /** Keeps the window that holds the editor on the screen that holds most of it, as
        keptOnScreen gives, after the editor grew it. Only a window of the program's own
        (the standalone's) is moved: a plug-in's window is its host's. */
    static void keepWindowOnScreen (juce::Component& editor);

    int baseHeight() const noexcept { return services.edition == Edition::homePage ? 490 : 460; }
    int fullHeight() const noexcept { return baseHeight() + stripHeight; }

private:
    void atRest (float target);
    void setHeight (int h);
    double readResizeClock() const;
    void writeReport (bool opening);

    Services services;
};
