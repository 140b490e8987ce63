#pragma once

#include "editor/eq_display/EqDisplay.h"
#include "processor/EditorServices.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

struct BackdropTint;

/** The INSTANCES panel: the rack's units as cards in a sideways row. Keeps the shown
    screen, the callbacks the editor binds, the cards' places and the row's scroll; draws
    no cards yet. Message thread. */
class InstancePanel : public juce::Component
{
public:
    explicit InstancePanel (const EditorServices& p)
        : processor (p)
    {
    }

    /** The left edge of a card in the row (before scrolling): the first two where they
        stand, every further one 441 px after the one before. */
    float cardX (int index) const noexcept
    {
        if (index == 0) return firstCardX;
        if (index == 1) return secondCardX;
        return 441.0f * (float) index + 4.0f;
    }

    /** The area one card repaints, empty when none of it is inside the panel. */
    juce::Rectangle<int> cardRepaintArea (int index) const
    {
        const float x = cardX (index) - scroll - 3.0f;
        if (x + 435.0f > 0.0f && x < (float) getWidth())
            return juce::Rectangle<float> (x, 5.0f, 435.0f, 78.0f).getSmallestIntegerContainer();
        return {};
    }

    void repaintCard (int index)
    {
        if (const auto area = cardRepaintArea (index); ! area.isEmpty())
            repaint (area);
    }

    /** A unit of the picked kind (1 Compressor, 2 Saturation, 3 Multiband) into the first
        free bay, then shown as a click on its card would; nothing when every bay is taken. */
    void addUnit (int kind)
    {
        const int bay = processor.bayOperations.addInstance (kind);
        if (bay < 0)
            return;
        // A row scrolled far past its end comes back near it.
        if (scroll > targetScroll + (float) getWidth() + 1000.0f)
            targetScroll = juce::jlimit (0.0f, juce::jmax (secondCardX + 429.0f - (float) getWidth(), 0.0f),
                                         scroll - (float) getWidth() - 996.0f);
        if (onOpen)
            onOpen (bay);
        repaint();
    }

    BackdropTint* backdrop = nullptr;
    std::function<void (int)> onOpen;
    std::function<const EqDisplay::Thumb*()> thumbSource;
    std::function<void (juce::Rectangle<float>)> onAddUnit;
    int shownScreen = -1;
    int activitySteps = 0;
    float firstCardX = 4.0f, secondCardX = 445.0f;
    float scroll = 0.0f, targetScroll = 0.0f;

    void recordActivity() { ++activitySteps; }
    void repaintRow (int row) { juce::ignoreUnused (row); }

    const EditorServices& processor;
};
