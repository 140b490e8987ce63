#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Which presses belong to the component that receives them.

    A popup menu that a press outside it dismisses lets JUCE hand that same press on to
    the component under the pointer, and the drag and release after it. To the user that
    click only closed the menu: a component that acts on presses asks `pressClosedPopup`
    in its mouseDown and ignores the press (and so its drag and release) when it is true.
    The editor's look and feel hands every menu window it prepares to `watchMenuWindow`.
    Message thread only. */
namespace popupPress
{
    /** Watches a menu window until it is deleted: a window that hides while a mouse
        button is down marks the press under way as the one that closed it. */
    void watchMenuWindow (juce::Component& window);

    /** True during the press (the mouseDown and what follows it before the next press)
        that closed a watched popup. */
    bool pressClosedPopup() noexcept;

    /** Marks the press under way as one that closed a popup, as a watched window does
        when it hides; for the windows of other toolkits' popups and for tests. */
    void notePopupClosedByPress() noexcept;

    /** A component's own presses: `begin` in mouseDown answers whether the press is the
        component's own (false for one that closed a popup), `owns` tells drag and release
        handlers whether they follow an own press, `end` in mouseUp closes the press. */
    struct Ownership
    {
        bool begin() noexcept { return own = ! pressClosedPopup(); }
        bool owns() const noexcept { return own; }
        void end() noexcept { own = false; }

    private:
        bool own = false;
    };
}
