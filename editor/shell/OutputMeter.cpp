// The frame loop's output meter step: feeds the level meter and the peak read-out.

#include "editor/shell/TAVIAudioProcessorEditor.h"

#include "editor/look/SharedDrawing.h"
#include "processor/TAVIAudioProcessor.h"
#include "editor/look/EditorSeams.h"

MeterSource TAVIAudioProcessorEditor::outputMeterSource() const
{
    auto& a = processor.analysis;
    MeterSource s;
    s.peaks = { &a.peakLeft, &a.peakRight, &a.peakMid, &a.peakSide };
    s.sums = { &a.energyLeft, &a.energyRight, &a.energyMid, &a.energySide };
    s.count = &a.energySamples;
    return s;
}

void TAVIAudioProcessorEditor::updateOutputMeter (float frameSeconds)
{
    const MeterSource source = outputMeterSource();
    const bool ms = eqDisplay.currentView() == 1;
    float p = meterFeed.step (source, processor.sampleRate, ms, frameSeconds, editorSeams().now());
    if (meterFeed.midSideChanged)
        levelMeter.setMidSide (ms);

    // The meter and the read-out change only when the display repaints, so their
    // repaints join the display's.
    const bool repaintFrame = eqDisplay.frame().framesSinceRepaint == 0;
    if (repaintFrame)
    {
        const auto& v = meterFeed.meterShown;
        levelMeter.setLevels (v[0], v[1], v[2], v[3], meterFeed.peakHoldDb[0], meterFeed.peakHoldDb[1]);
        levelMeter.setColour (processor.specColA.load());
    }

    // The read-out holds the highest left/right peak until a click resets it.
    if (p > peakReadoutDb)
        peakReadoutDb = p;
    else
        p = peakReadoutDb;
    if (repaintFrame && p != peakReadoutShown)
    {
        peakReadoutShown = p;
        peakButton.setButtonText (p > -100.0f ? juce::String (p, 1) : juce::String ("-INF"));
        peakButton.setColour (juce::TextButton::textColourOffId,
                              juce::Colour (peakReadoutDb > -0.1f ? paletteAccent : paletteText));
    }
}
