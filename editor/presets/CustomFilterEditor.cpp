/*
 * Opens the drawn-filter panel over the display for one band, then fades and hides it frame by
 * frame. The open flag holds the wanted state: opening sets it, while DONE, Escape, an outside
 * press or the loss of the band clears it. frame() moves alpha towards that flag, so a close takes
 * effect over the following frames. The same call runs the panel's own tick, which publishes edits
 * gathered since the last frame.
 */
#include "editor/presets/CustomFilterEditor.h"

#include "editor/look/EditorSeams.h"
#include "editor/look/SharedDrawing.h"
#include "parameters/ParameterLayout.h"
#include "processor/EditorServices.h"

namespace
{
    bool bandUsed (const EditorServices& p, int band)
    {
        auto* v = p.parameters.getRawParameterValue (bandParamId (band, "used"));
        return v != nullptr && v->load() >= 0.5f;
    }

    bool isOrIsInside (const juce::Component* c, const juce::Component& area)
    {
        return c != nullptr && (c == &area || area.isParentOf (c));
    }
}

CustomFilterEditor::CustomFilterEditor (Services s)
    : customFilterPanel (s.processor),
      services (std::move (s))
{
    customFilterPanel.componentBehind = &services.componentBehind;
    customFilterPanel.onApplied = [this] { if (onApplied) onApplied(); };
    customFilterPanel.onClose = [this] { close(); };
    customFilterPanel.onLibraryChanged = [this] { if (onLibraryChanged) onLibraryChanged(); };
}

void CustomFilterEditor::addTo (juce::Component& host)
{
    host.addChildComponent (customFilterPanel);
}

void CustomFilterEditor::openCustomFilterEditor (int band)
{
    if ((unsigned) band >= 100u || ! bandUsed (services.processor, band))
        return;
    if (services.selectBand)
        services.selectBand (band);

    auto& panel = customFilterPanel;
    // The height of 100 is provisional: loadBand lays the panel out and grows it to panelHeight,
    // so the centring below must come after it. Over a display at 0, 0 that is 1000 wide and 340
    // high, x is (924 - 600) / 2 = 162 and y is held at -10 instead of -20.
    panel.setSize (CustomFilterPanel::panelWidth, 100);
    panel.loadBand (band);

    const auto d = services.componentBehind.getBounds();
    const int x = d.getX() + (juce::jmax (d.getWidth() - 76, 0) - panel.getWidth()) / 2;
    const int y = d.getY() + juce::jmax ((d.getHeight() - panel.getHeight()) / 2, -10);
    panel.setTopLeftPosition (x, y);
    panel.backdropCache.invalidate();

    open = true;
    openedMs = editorSeams().now();
    const float f = juce::jlimit (0.0f, 1.0f, alpha);
    panel.setAlpha (easeOutCubic (f));
    panel.setVisible (true);
    panel.toFront (true);
}

void CustomFilterEditor::bandDrawingReplaced (int band)
{
    if (open && customFilterPanel.band == band)
        customFilterPanel.loadBand (band);
}

void CustomFilterEditor::pressAt (const juce::Component* c, double now)
{
    // A null component is not inside the panel and has no parents to walk, so it counts as a press
    // outside.
    if (open && ! isOrIsInside (c, customFilterPanel))
    {
        // A press in one of the panel's own popup menus is not outside it.
        bool inMenu = false;
        for (auto* walk = c; walk != nullptr && ! inMenu; walk = walk->getParentComponent())
            inMenu = walk->getName() == "menu";
        if (! inMenu && now - openedMs > 250.0)
            open = false;
    }
}

void CustomFilterEditor::frame (float frameSeconds, int frameCounter, bool behindChanged)
{
    auto& panel = customFilterPanel;
    if (open && (! panel.hasBand() || ! bandUsed (services.processor, panel.band)))
        open = false;
    panel.frameTick();
    if (approachLinear (alpha, open ? 1.0f : 0.0f, frameSeconds, 0.3f, 0.15f))
    {
        panel.setAlpha (easeOutCubic (alpha));
        panel.setVisible (alpha > 0.0f);
    }
    // Opening shows the panel at once, so a close before the next frame can leave it visible with
    // alpha still at 0.
    if (! open && alpha <= 0.0f && panel.isVisible())
        panel.setVisible (false);
    if (behindChanged)
        panel.backdropCache.invalidate();
    if (panel.isVisible() && frameCounter % 2 == 0)
        panel.repaint();
}
