#include "editor/rack/RackScreen.h"

#include "editor/eq_display/BackdropTint.h"
#include "processor/TAVIAudioProcessor.h"

#include <cmath>

int visibleBayCount (const TAVIAudioProcessor& p)
{
    return juce::jlimit (1, 8, (int) p.parameters.state.getProperty ("rackBays", 1));
}

RackScreen::RackScreen (TAVIAudioProcessor& p) : processor (p)
{
    addChildComponent (browser);
}

juce::Rectangle<float> RackScreen::badgeBounds() const
{
    return juce::Rectangle<float> (12.0f, 10.0f, 66.0f, 66.0f) + getPosition().toFloat();
}

void RackScreen::frameTick (float) { ++frameTicks; }

juce::Point<int> RackScreen::preferredSize() const
{
    const int slots = visibleBayCount (processor) + (showsAddBaySlot() ? 1 : 0);
    return { (int) std::ceil ((double) slots * 72.5 + 232.0), 370 };
}

bool RackScreen::showsAddBaySlot() const { return visibleBayCount (processor) < 8; }

void RackScreen::syncBaysWithProcessor()
{
    laidOutBays = visibleBayCount (processor);
    laidOutAddSlot = showsAddBaySlot();
}

void RackScreen::paint (juce::Graphics& g)
{
    const auto base = backdrop != nullptr ? backdrop->tint (juce::Colour (0xff0a0a0bu)) : juce::Colour (0xff0a0a0bu);
    g.fillAll (base);
}

void RackScreen::resized() {}
