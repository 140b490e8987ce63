#include "editor/shell/ShellStyles.h"

#include "editor/look/SharedDrawing.h"
#include "editor/look/UiFont.h"

void styleGhostButton (juce::TextButton& b, bool chevron)
{
    auto& props = b.getProperties();
    props.set ("glowPad", 4);
    props.set ("ghost", true);
    props.set ("keepDark", true);
    if (chevron)
        props.set ("chevron", 0.0);
    b.setColour (juce::TextButton::textColourOffId, juce::Colour (paletteTextDim));
    b.setColour (juce::TextButton::textColourOnId, juce::Colour (paletteText));
}

namespace
{
    /** The pointer over a combo box usually rests on its text label, a child that takes the
        events itself: the box's own hover repaint then never runs, and a box left by the
        pointer kept its highlight until something else repainted it. This listener hears
        the box and its children and repaints the box whenever the pointer comes or goes. */
    struct BoxHoverRepaint : juce::MouseListener
    {
        static void repaintBoxOf (const juce::MouseEvent& e)
        {
            auto* c = e.eventComponent;
            auto* box = dynamic_cast<juce::ComboBox*> (c);
            if (box == nullptr && c != nullptr)
                box = c->findParentComponentOfClass<juce::ComboBox>();
            if (box != nullptr)
                box->repaint();
        }
        void mouseEnter (const juce::MouseEvent& e) override { repaintBoxOf (e); }
        void mouseExit (const juce::MouseEvent& e) override { repaintBoxOf (e); }
    };
}

void repaintBoxOnHover (juce::ComboBox& box)
{
    // One listener for every box: it keeps no state, and outlives them all.
    static BoxHoverRepaint listener;
    box.addMouseListener (&listener, true);   // JUCE adds a listener once
}

void styleHeaderBox (juce::ComboBox& box, bool centred)
{
    repaintBoxOnHover (box);
    auto& props = box.getProperties();
    props.set ("glowPad", 4);
    props.set ("compact", true);
    props.set ("ghost", true);
    box.setColour (juce::ComboBox::textColourId, juce::Colour (paletteTextDim));
    if (centred)
        box.setJustificationType (juce::Justification::centred);
}

void styleSectionLabel (juce::Label& label, const juce::String& text, juce::Justification justification)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (makeUiFont (9.5f, 0.2f, true));
    label.setColour (juce::Label::textColourId, juce::Colour (paletteTextDim));
    if (label.getJustificationType() != justification)
    {
        label.setJustificationType (justification);
        label.repaint();
    }
    label.setInterceptsMouseClicks (false, false);
}
