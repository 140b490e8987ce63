// The module strip's place in the editor. The strip's pages are not built yet: the
// per-frame steps that will drive them (roll, refresh, band sync, the automation popup's
// place) keep the editor consistent without drawing or writing anything of their own.

#include "editor/shell/ModuleStripHost.h"

#include "editor/eq_display/BackdropTint.h"
#include "editor/look/SharedDrawing.h"
#include "editor/look/Showing.h"
#include "editor/shell/ShellStyles.h"
#include "processor/TAVIAudioProcessor.h"

namespace
{
    bool isOrIsInside (const juce::Component* c, const juce::Component& area)
    {
        return c != nullptr && (c == &area || area.isParentOf (c));
    }
}

void ModuleStripHost::RollCover::paint (juce::Graphics& g)
{
    g.fillAll (backdrop != nullptr ? backdrop->tint (colour) : colour);
}

ModuleStripHost::ModuleStripHost (Services s)
    : linkLayer (s.processor, devicePanel),
      modAutoPanel (s.processor),
      services (s)
{
    devicePanel.backdrop = s.backdrop;
    rollCover.backdrop = s.backdrop;
}

void ModuleStripHost::buildModuleControls (juce::Component& host)
{
    host.addChildComponent (devicePanel);
    devicePanel.addChildComponent (linkLayer);
    devicePanel.addChildComponent (rollCover);
    host.addChildComponent (modulePicker);
    host.addChildComponent (modAutoPanel);

    phaseShiftToggle.getProperties().set ("onoff", true);
    phaseShiftToggle.setClickingTogglesState (true);
    phaseShiftToggle.setTooltip ("Show the phase shift of every band and of the whole EQ (follows Zero latency / Natural / Linear phase)");
    phaseShiftToggle.onClick = [this] {
        const bool on = phaseShiftToggle.getToggleState();
        if (onPhaseShiftToggled)
            onPhaseShiftToggled (on);
        services.processor.parameters.state.setProperty ("phaseView", on, nullptr);
    };
    phaseShiftToggle.setToggleState ((bool) services.processor.parameters.state.getProperty ("phaseView", false),
                                     juce::dontSendNotification);
    devicePanel.addAndMakeVisible (phaseShiftToggle);
}

void ModuleStripHost::addAdvancedButtonTo (juce::Component& host)
{
    styleGhostButton (advancedButton, true);
    advancedButton.setClickingTogglesState (true);
    advancedButton.setTooltip ("Advanced: unroll the device view with the extra controls below the plugin");
    host.addAndMakeVisible (advancedButton);
}

void ModuleStripHost::openAtStart (bool open)
{
    advancedButton.setToggleState (open, juce::dontSendNotification);
    roll = open ? 1.0f : 0.0f;
    devicePanel.setVisible (open);
    devicePanel.setAlpha (1.0f);
}

void ModuleStripHost::layoutModuleStrip (int top, int width, int lowerStripY)
{
    advancedButton.setBounds (6, lowerStripY, 118, 28);
    devicePanel.setBounds (0, top, width, 158);
    phaseShiftToggle.setBounds (devicePanel.getWidth() - 128, 8, 120, 24);
}

void ModuleStripHost::screenShown (bool equaliser)
{
    advancedButton.setVisible (false);
    advancedButton.setToggleState (equaliser, juce::dontSendNotification);
}

void ModuleStripHost::bindModuleControls (int band)
{
    juce::ignoreUnused (band);
}

// --- Frame ------------------------------------------------------------------------------

void ModuleStripHost::warmUpOnce (bool windowShowing)
{
    if (! stripWarmedUp && windowShowing && services.edition != 2 && devicePanel.getWidth() > 0 && devicePanel.getHeight() > 0)
    {
        stripWarmedUp = true;
        if (! isShownNow (devicePanel))
        {
            juce::Image image (juce::Image::ARGB, devicePanel.getWidth(), devicePanel.getHeight(), true);
            juce::Graphics g (image);
            devicePanel.paintEntireComponent (g, true);
        }
    }
}

void ModuleStripHost::frame (float frameSeconds, double nowMs, bool displayVisible)
{
    rollModuleStrip (frameSeconds, nowMs);

    if (devicePanel.isVisible())
    {
        refreshModuleStrip();
        devicePanel.tick (frameSeconds);
        syncModuleBands();
    }

    if (modAutoPanel.isVisible())
    {
        if (devicePanel.isVisible() && displayVisible && devicePanel.containsModule (modAutoPanel.moduleId))
        {
            positionModAutoPanel();
            modAutoPanel.appear = juce::jmin (1.0f, modAutoPanel.appear + frameSeconds / 0.45f);
            animatePopIn (modAutoPanel, modAutoPanel.appear,
                          { modAutoPanel.getWidth() * 0.5f, modAutoPanel.getHeight() - 14.0f }, 0.9f, 8.0f);
        }
        else
        {
            modAutoPanel.close();
        }
    }
}

void ModuleStripHost::tickPicker (float frameSeconds)
{
    if (modulePicker.isVisible())
    {
        if (devicePanel.isVisible()) modulePicker.tick (frameSeconds);
        else modulePicker.setVisible (false);
    }
}

void ModuleStripHost::pressAt (const juce::Component* c, double nowMs)
{
    if (modAutoPanel.isVisible() && ! isOrIsInside (c, modAutoPanel) && nowMs - modAutoPanel.openedAtMs > 250.0)
        modAutoPanel.close();
}

void ModuleStripHost::rollModuleStrip (float, double) {}
void ModuleStripHost::refreshModuleStrip() {}
void ModuleStripHost::syncModuleBands() {}
void ModuleStripHost::positionModAutoPanel() {}
