// The module strip's roll: the roll position, the paced window resizes, the roll cover,
// the rack product's window size and the resize report.

#include "editor/shell/StripRoll.h"

#include "editor/shell/ModuleStripHost.h"
#include "platform/AppDataFolder.h"
#include "platform/Edition.h"

#include <cmath>

StripRoll::StripRoll (Services s) : services (s)
{
    resizeLog.reserve (maxSteps);
}

double StripRoll::readResizeClock() const
{
    return resizeClock ? resizeClock() : juce::Time::getMillisecondCounterHiRes();
}

void StripRoll::setHeight (int h)
{
    ++resizeCount;
    services.editor.setSize (services.editor.getWidth(), h);
}

void StripRoll::step (float frameSeconds, double nowMs)
{
    const float T = services.advancedButton.getToggleState() ? 1.0f : 0.0f;
    float& P = services.roll;
    if (P == T)
    {
        atRest (T);
        return;
    }

    P = T > P ? juce::jmin (T, P + frameSeconds / 0.55f) : juce::jmax (T, P - frameSeconds / 0.45f);
    const float e = smootherStep (P);
    services.advancedButton.getProperties().set ("chevron", e);
    services.advancedButton.repaint();
    const int s = juce::roundToInt (e * (float) stripHeight);
    services.devicePanel.setVisible (s > 0);
    services.devicePanel.setAlpha (juce::jlimit (0.0f, 1.0f, 1.5f * e));

    if (services.rollInside && services.rollInside())
    {
        // The window opens at once and closes only when the strip has rolled away; the
        // cover hides what is not rolled open yet.
        const int H = T > 0.5f || P > 0.0f ? fullHeight() : baseHeight();
        if (services.editor.getHeight() != H)
            setHeight (H);
        if (services.placeRollCover)
            services.placeRollCover (s);
        return;
    }

    const bool done = (T > 0.5f && P >= 1.0f) || (T < 0.5f && P <= 0.0f);
    const double frameMs = juce::jlimit (3.0, 34.0, 1000.0 * (double) frameSeconds);
    const double gap = juce::jlimit (0.0, 40.0, 2.5 * setSizeAvgMs - frameMs);
    const int H = baseHeight() + s;
    if (services.editor.getHeight() != H)
    {
        if (! done && nowMs - lastResizeMs < gap)
            return;   // this height is skipped; a later frame takes a later one
        lastResizeMs = nowMs;
        const double before = readResizeClock();
        setHeight (H);
        const double d = readResizeClock() - before;
        setSizeAvgMs += (juce::jlimit (0.0, 60.0, d) - setSizeAvgMs) * 0.35;
        if (resizeLog.size() < maxSteps)
            resizeLog.push_back ({ nowMs, d, H });
    }

    if (done && ! resizeLog.empty())
    {
        writeReport (T > 0.5f);
        resizeLog.clear();
    }
}

void StripRoll::atRest (float target)
{
    auto& editor = services.editor;
    if (services.edition == Edition::rack)
    {
        const bool rack = services.rackVisible && services.rackVisible();
        juce::Point<int> wanted (980, 490);
        if (rack)
        {
            // The browser covers the rack's top left, where the logo sits.
            if (services.rackBrowserVisible && services.rackBrowserVisible())
            {
                if (services.logoButton.getToggleState())
                    services.logoButton.setToggleState (false, juce::dontSendNotification);
                services.logoButton.setVisible (false);
            }
            else
            {
                services.logoButton.setVisible (true);
            }
            if (services.rackPreferredSize)
                wanted = services.rackPreferredSize();
        }
        if (editor.getWidth() == wanted.x && editor.getHeight() == wanted.y)
        {
            if (rack && services.rackBadgeBounds && services.relayout
                && services.logoButton.getBounds().toFloat().intersects (services.rackBadgeBounds()))
                services.relayout();
        }
        else
        {
            ++resizeCount;
            // The window keeps its place as it grows, unless that would take a part of
            // it (BACK TO RACK, say) off the screen.
            editor.setSize (wanted.x, wanted.y);
            keepWindowOnScreen (editor);
        }
        return;
    }

    const float P = services.roll;
    const int reveal = juce::roundToInt (smootherStep (P) * (float) stripHeight);
    if (services.rollInside && services.rollInside())
    {
        const int H = target > 0.5f || P > 0.0f ? fullHeight() : baseHeight();
        if (editor.getHeight() != H)
            setHeight (H);
        if (services.placeRollCover)
            services.placeRollCover (reveal);
        return;
    }

    const int H = baseHeight() + reveal;
    if (editor.getHeight() != H)
        setHeight (H);
}

juce::Rectangle<int> StripRoll::keptOnScreen (juce::Rectangle<int> window, juce::Rectangle<int> screen) noexcept
{
    auto along = [] (int start, int size, int from, int length) {
        if (size >= length || start < from)
            return from;
        return juce::jmin (start, from + length - size);
    };
    if (screen.isEmpty())
        return window;
    return window.withPosition (along (window.getX(), window.getWidth(), screen.getX(), screen.getWidth()),
                                along (window.getY(), window.getHeight(), screen.getY(), screen.getHeight()));
}

void StripRoll::keepWindowOnScreen (juce::Component& editor)
{
    auto* window = editor.getTopLevelComponent();
    if (window == nullptr || window == &editor || ! window->isOnDesktop())
        return;
    // The frame the window system draws around the window counts as part of it.
    juce::BorderSize<int> frame;
    if (auto* peer = window->getPeer())
        if (auto f = peer->getFrameSizeIfPresent())
            frame = *f;
    const auto outer = frame.addedTo (window->getScreenBounds());
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (outer);
    if (display == nullptr)
        return;
    const auto kept = keptOnScreen (outer, display->userArea);
    if (kept.getPosition() != outer.getPosition())
        window->setTopLeftPosition (window->getPosition() + (kept.getPosition() - outer.getPosition()));
}

juce::String StripRoll::formatReport (bool opening, const std::vector<Step>& log)
{
    const juce::String eol ("\r\n");
    if (log.empty())
        return {};
    double sum = 0.0, worst = 0.0, worstGap = 0.0;
    for (size_t i = 0; i < log.size(); ++i)
    {
        sum += log[i].resizeMs;
        worst = juce::jmax (worst, log[i].resizeMs);
        if (i > 0)
            worstGap = juce::jmax (worstGap, log[i].timeMs - log[i - 1].timeMs);
    }
    const double first = log.front().timeMs;
    juce::String text;
    text << (opening ? "OPEN" : "CLOSE") << ": " << (int) log.size() << " resize steps in "
         << juce::String (log.back().timeMs - first) << " ms; setSize avg " << juce::String (sum / (double) log.size(), 2)
         << " ms, worst " << juce::String (worst, 2) << " ms; worst gap between steps " << juce::String (worstGap, 1) << " ms" << eol;
    for (const auto& r : log)
        text << "  t " << juce::String (r.timeMs - first, 1) << "  h " << r.height << "  setSize " << juce::String (r.resizeMs, 2)
             << " ms" << eol;
    return text;
}

void StripRoll::writeReport (bool opening)
{
    const auto folder = reportFolder ? reportFolder() : appDataFolder();
    if (! folder.getChildFile ("perf.on").existsAsFile())
        return;
    juce::FileOutputStream out (folder.getChildFile ("perf.log"), 16384);
    if (! out.openedOk())
        return;
    out.writeText (formatReport (opening, resizeLog), false, false, nullptr);
}
