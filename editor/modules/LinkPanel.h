#pragma once

#include "processor/LinkSlots.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

#include "processor/EditorServices.h"
class DevicePanel;

/** What a pointer gesture on the link cables is doing: a new cable on its way from a
    jack, an amount being dragged, the jack and cable under the pointer and the hint beside
    it. The LINKS panel starts with it as the cable overlay starts with its own: no drag, a
    new cable leaving an output at half its amount, nothing hovered, no hint. */
struct LinkInteraction
{
    bool draggingCable = false;
    bool dragFromOutput = true;
    int dragJack = 0;
    juce::Point<float> pointer;
    float newAmount = 0.5f;
    bool draggingAmount = false;
    links::Link adjusting { 0, -1, 0, -1, 0.5f };
    int hoverJack = -1;
    bool hovering = false;
    int hoverCable = -1;
    juce::String hint;
};

/** The LINKS panel: the jacks of every placed module in rows under their module's title,
    and the MACRO knob. No edition shows it: it is built with its state and the two actions
    its owner installs, and draws nothing of its own yet. Message thread only. */
class LinkPanel : public juce::Component,
                  public juce::SettableTooltipClient
{
public:
    /** One row of the panel: a module's title over its jacks (link kinds). */
    struct JackGroup
    {
        juce::String title;
        std::vector<int> jacks;
    };

    LinkPanel (const EditorServices& p, DevicePanel& strip)
        : processor (p),
          devicePanel (strip)
    {
    }

    /** What its tab's click does (opens or closes it) and what closes it; both empty until
        the owner installs them, and while empty nothing happens. */
    std::function<void()> onToggle;
    std::function<void()> onClose;

    void toggle() const
    {
        if (onToggle)
            onToggle();
    }

    void close() const
    {
        if (onClose)
            onClose();
    }

    LinkInteraction interaction;

    const EditorServices& processor;
    DevicePanel& devicePanel;

    std::vector<JackGroup> groups;
    std::vector<int> shownJacks;
    bool laidOut = false;

private:
    JUCE_DECLARE_NON_COPYABLE (LinkPanel)
};
